#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "account/cloud_urls.h"
#include "base/json.h"

namespace httplib {
class Server;
}

namespace mirvak::testing {

// A substitute of the maker's cloud for the tests: a real HTTP server (cpp-httplib) on
// 127.0.0.1 with a port the system picks, answering by method and path what the test scripted,
// and recording every request. Point the client at it with its `urls()`.
//
//   FakeCloud cloud;
//   state.cloud.urls = cloud.urls();
//   cloud.answer("GET", "/api/User", CloudAnswer::json(200, {{"id", 7}}));
//   cloud.stream("POST", "/api/DesktopChat/send",
//                CloudStream().event({{"type", "text-delta"}, {"delta", "Mer"}}).finish());
//   ... run the code under test ...
//   EXPECT_EQ(cloud.requests_to("GET", "/api/User").at(0).header("Authorization"), "Bearer t");
//
// A request no route matches is recorded and answered 404 with an empty body.

// One request as the cloud received it.
struct CloudRequest {
  std::string method;
  std::string path;    // without the query
  std::string target;  // as sent: path, "?" and query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first value of the header `name` (case ignored), or an empty optional.
  std::optional<std::string> header(std::string_view name) const;
  Json json_body() const { return Json::parse(body); }
};

// A gate a script waits at until the test opens it (or the cloud shuts down). Safe from any
// thread.
class CloudGate {
 public:
  void open();
  bool is_open() const;
  // Waits until the gate opens (true) or `stop` is asked for (false).
  bool wait(std::stop_token stop) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable_any opened_;
  bool open_ = false;  // guarded by mutex_
};

// An answer sent whole.
struct CloudAnswer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  // The head is sent only once this gate opens: with a gate never opened the connection stays
  // silent until the cloud shuts down.
  std::shared_ptr<CloudGate> hold;

  static CloudAnswer json(int status, const Json& body);
  static CloudAnswer text(int status, std::string body, std::string content_type = "text/plain");
  static CloudAnswer empty(int status);
  // A redirect to `location`.
  static CloudAnswer redirect(int status, std::string location);
};

// A chunked answer played step by step: pieces, pauses, gates, and how it ends.
class CloudStream {
 public:
  struct Send {
    std::string bytes;
  };
  struct Pause {
    std::chrono::milliseconds duration;
  };
  struct Wait {
    std::shared_ptr<CloudGate> gate;
  };
  struct Break {};   // cuts the connection without the end of the chunked body
  struct Silent {};  // sends nothing more; the connection stays open until the cloud shuts down
  using Step = std::variant<Send, Pause, Wait, Break, Silent>;

  explicit CloudStream(int status = 200, std::string content_type = "text/event-stream")
      : status_(status), content_type_(std::move(content_type)) {}

  // One chunk of raw bytes.
  CloudStream& send(std::string bytes);
  // One chunk holding the line "data: " + compact JSON, then a blank line.
  CloudStream& event(const Json& event);
  CloudStream& text_delta(std::string_view delta);
  CloudStream& finish();
  CloudStream& pause(std::chrono::milliseconds duration);
  CloudStream& wait(std::shared_ptr<CloudGate> gate);
  CloudStream& break_off();
  CloudStream& go_silent();

  int status() const { return status_; }
  const std::string& content_type() const { return content_type_; }
  const std::vector<Step>& steps() const { return steps_; }

 private:
  int status_;
  std::string content_type_;
  std::vector<Step> steps_;
};

using CloudReply = std::variant<CloudAnswer, CloudStream>;
using CloudHandler = std::function<CloudReply(const CloudRequest&)>;

// Which transport the cloud speaks.
struct CloudTls {
  std::string certificate_file;  // PEM of the server's chain
  std::string key_file;          // PEM of its private key
};

class FakeCloud {
 public:
  // Plain HTTP; with `tls`, HTTPS with that certificate. Throws std::runtime_error when it
  // cannot listen.
  explicit FakeCloud(std::optional<CloudTls> tls = std::nullopt);
  FakeCloud(const FakeCloud&) = delete;
  FakeCloud& operator=(const FakeCloud&) = delete;
  // Wakes the scripts waiting at a gate, ends silent connections and stops serving.
  ~FakeCloud();

  // "http://127.0.0.1:<port>" (or https).
  std::string base_url() const;
  // The cloud API and the web application both here.
  CloudUrls urls() const { return CloudUrls{base_url(), base_url()}; }
  int port() const { return port_; }

  // Scripts the answer to every request of `method` and `path` (the path without query),
  // replacing an earlier script of that route.
  void answer(std::string method, std::string path, CloudAnswer answer);
  void stream(std::string method, std::string path, CloudStream stream);
  void handle(std::string method, std::string path, CloudHandler handler);
  // Answers the head of this route only after the cloud shuts down: a silent connection.
  void silent(std::string method, std::string path);
  // Answers nothing more of this route (404).
  void forget(const std::string& method, const std::string& path);

  // Every request so far, in arrival order (a request is recorded before it is answered).
  std::vector<CloudRequest> requests() const;
  std::vector<CloudRequest> requests_to(std::string_view method, std::string_view path) const;
  // Waits until `count` requests of the route arrived (60 s at most); false when they did not.
  bool wait_for_requests(std::string_view method, std::string_view path, std::size_t count) const;

 private:
  void serve(const CloudRequest& request, void* response);
  // Waits until the gate opens (true) or the cloud stops (false).
  bool wait_gate(const CloudGate& gate) const;
  bool stopping() const;

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  bool tls_ = false;

  // Asked for when the cloud shuts down: wakes the scripts waiting at a gate.
  std::stop_source stop_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;                                               // guarded by mutex_
  std::map<std::pair<std::string, std::string>, CloudHandler> routes_;  // guarded by mutex_
  std::vector<CloudRequest> requests_;                                  // guarded by mutex_
};

// The SSE line of one stream event: "data: " + compact JSON + "\n\n".
std::string sse_line(const Json& event);

}  // namespace mirvak::testing
