/*
 * Runs a scripted HTTP or HTTPS server for tests and turns each incoming httplib request into a
 * recorded CloudRequest plus the reply its route asks for. The test fills routes_ through
 * handle(), to which answer(), stream() and silent() all lead, while the server's side calls
 * serve(), which records, looks up and replies. Both sides share routes_, requests_ and stopping_
 * under mutex_, and changed_ announces a new request as well as the shutdown. Gates sleep on a
 * condition variable of their own, so the shutdown reaches them through stop_ instead.
 */
#include "support/fake_cloud.h"

#include <httplib.h>

#include <stdexcept>

#include "support/loopback_server.h"

namespace mirvak::testing {
namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for negative values other than EOF, and a plain char
    // may be negative for bytes above 127.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> CloudRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (same_ignoring_case(key, name)) return value;
  }
  return std::nullopt;
}

CloudAnswer CloudAnswer::json(int status, const Json& body) {
  CloudAnswer answer;
  answer.status = status;
  answer.body = body.dump();
  return answer;
}

CloudAnswer CloudAnswer::text(int status, std::string body, std::string content_type) {
  CloudAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  answer.content_type = std::move(content_type);
  return answer;
}

CloudAnswer CloudAnswer::empty(int status) { return text(status, "", "text/plain"); }

CloudAnswer CloudAnswer::redirect(int status, std::string location) {
  CloudAnswer answer = text(status, "", "text/plain");
  answer.headers.emplace_back("Location", std::move(location));
  return answer;
}

std::string sse_line(const Json& event) { return "data: " + event.dump() + "\n\n"; }

CloudStream& CloudStream::send(std::string bytes) {
  // Only queues the step. The bytes go out when serve() plays the list, in the order of the
  // chained calls.
  steps_.emplace_back(Send{std::move(bytes)});
  return *this;
}
CloudStream& CloudStream::event(const Json& event) { return send(sse_line(event)); }
CloudStream& CloudStream::text_delta(std::string_view delta) {
  return event({{"type", "text-delta"}, {"delta", delta}});
}
CloudStream& CloudStream::finish() { return event({{"type", "finish"}}); }
CloudStream& CloudStream::pause(std::chrono::milliseconds duration) {
  steps_.emplace_back(Pause{duration});
  return *this;
}
CloudStream& CloudStream::wait(std::shared_ptr<CloudGate> gate) {
  steps_.emplace_back(Wait{std::move(gate)});
  return *this;
}
CloudStream& CloudStream::break_off() {
  steps_.emplace_back(Break{});
  return *this;
}
CloudStream& CloudStream::go_silent() {
  steps_.emplace_back(Silent{});
  return *this;
}

void CloudGate::open() {
  {
    // Setting the flag under the lock keeps a waiter that has just seen it false from falling
    // asleep after the notification.
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  opened_.notify_all();
}

bool CloudGate::is_open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

bool CloudGate::wait(std::stop_token stop) const {
  std::unique_lock lock(mutex_);
  // The result is the predicate's last value, so a gate already open gives true even when a stop
  // has been requested.
  return opened_.wait(lock, std::move(stop), [this] { return open_; });
}

FakeCloud::FakeCloud(std::optional<CloudTls> tls) : tls_(tls.has_value()) {
  if (tls) {
    server_ =
        std::make_unique<httplib::SSLServer>(tls->certificate_file.c_str(), tls->key_file.c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  // For HTTPS this is where a certificate or key that cannot be loaded shows up.
  if (!server_->is_valid()) throw std::runtime_error("the fake cloud cannot be set up");
  // One request per connection: a shut-down never waits for an idle kept-alive connection.
  server_->set_keep_alive_max_count(1);
  auto serve_any = [this](const httplib::Request& raw, httplib::Response& response) {
    CloudRequest request;
    request.method = raw.method;
    request.path = raw.path;
    request.target = raw.target;
    for (const auto& [key, value] : raw.headers) request.headers.emplace_back(key, value);
    request.body = raw.body;
    serve(request, &response);
  };
  // The pattern takes every path, so the choice of route stays in serve() and follows routes_ at
  // that moment: scripts can be added or replaced while the server runs.
  server_->Get(".*", serve_any);
  server_->Post(".*", serve_any);
  server_->Put(".*", serve_any);
  server_->Patch(".*", serve_any);
  server_->Delete(".*", serve_any);
  server_->Options(".*", serve_any);
  // Returns once the loop runs: a cloud dropped at once still ends.
  port_ = serve_on_loopback(*server_, thread_);
}

FakeCloud::~FakeCloud() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // Waiters at a gate do not watch changed_. They and the sleeping stream steps must be woken
  // before the join, since the server's loop ends only after its running handlers have returned.
  stop_.request_stop();
  server_->stop();
  thread_.join();
}

std::string FakeCloud::base_url() const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

void FakeCloud::answer(std::string method, std::string path, CloudAnswer answer) {
  // The closure keeps the answer and returns a copy for each request, so the route can be asked
  // repeatedly. The copies share one `hold` gate.
  handle(std::move(method), std::move(path),
         [answer = std::move(answer)](const CloudRequest&) -> CloudReply { return answer; });
}

void FakeCloud::stream(std::string method, std::string path, CloudStream stream) {
  handle(std::move(method), std::move(path),
         [stream = std::move(stream)](const CloudRequest&) -> CloudReply { return stream; });
}

void FakeCloud::handle(std::string method, std::string path, CloudHandler handler) {
  std::lock_guard lock(mutex_);
  routes_[{std::move(method), std::move(path)}] = std::move(handler);
}

void FakeCloud::silent(std::string method, std::string path) {
  CloudAnswer answer = CloudAnswer::empty(200);
  // No one else gets this gate, so it never opens: only stop_ ends the wait, and serve() then sets
  // 503 instead of the 200 above.
  answer.hold = std::make_shared<CloudGate>();
  this->answer(std::move(method), std::move(path), std::move(answer));
}

void FakeCloud::forget(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  routes_.erase({method, path});
}

std::vector<CloudRequest> FakeCloud::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<CloudRequest> FakeCloud::requests_to(std::string_view method,
                                                 std::string_view path) const {
  std::vector<CloudRequest> found;
  // requests() hands out a copy, so moving its elements away leaves the record intact.
  for (auto& request : requests()) {
    if (request.method == method && request.path == path) found.push_back(std::move(request));
  }
  return found;
}

bool FakeCloud::wait_for_requests(std::string_view method, std::string_view path,
                                  std::size_t count) const {
  std::unique_lock lock(mutex_);
  // Counts the whole record, including requests from before the call: with `count` 2 and one match
  // already there, a single further match is enough.
  return changed_.wait_for(lock, std::chrono::seconds(60), [&] {
    std::size_t seen = 0;
    for (const auto& request : requests_) {
      if (request.method == method && request.path == path) ++seen;
    }
    return seen >= count;
  });
}

bool FakeCloud::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

bool FakeCloud::wait_gate(const CloudGate& gate) const { return gate.wait(stop_.get_token()); }

// The response comes untyped because the header declares no httplib response type. The cast relies
// on the caller passing an httplib::Response.
void FakeCloud::serve(const CloudRequest& request, void* response_pointer) {
  auto& response = *static_cast<httplib::Response*>(response_pointer);
  CloudHandler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    auto route = routes_.find({request.method, request.path});
    // Copied so that it can run without the lock: a handler may then call answer() or requests()
    // itself without deadlocking on mutex_.
    if (route != routes_.end()) handler = route->second;
  }
  // Comes before the handler runs, so wait_for_requests() returns even while the reply is still
  // held at a gate.
  changed_.notify_all();
  if (!handler) {
    response.status = 404;
    return;
  }
  CloudReply reply = handler(request);
  if (auto* answer = std::get_if<CloudAnswer>(&reply)) {
    // httplib writes the response after the handler returns, so blocking here holds back the
    // status line and headers too.
    if (answer->hold && !wait_gate(*answer->hold)) {
      response.status = 503;
      return;
    }
    response.status = answer->status;
    for (const auto& [key, value] : answer->headers) response.set_header(key, value);
    response.set_content(answer->body, answer->content_type);
    return;
  }
  auto stream = std::get<CloudStream>(std::move(reply));
  response.status = stream.status();
  // The provider runs after serve() has returned and `stream` is gone, so it shares ownership of
  // the steps.
  auto steps = std::make_shared<std::vector<CloudStream::Step>>(stream.steps());
  response.set_chunked_content_provider(
      stream.content_type(), [this, steps](std::size_t, httplib::DataSink& sink) {
        // One call of the provider plays the whole script. Returning false makes httplib drop the
        // connection without the final chunk.
        for (const auto& step : *steps) {
          if (const auto* send = std::get_if<CloudStream::Send>(&step)) {
            if (!sink.write(send->bytes.data(), send->bytes.size())) return false;
          } else if (const auto* pause = std::get_if<CloudStream::Pause>(&step)) {
            std::unique_lock lock(mutex_);
            // A timeout yields false and moves on to the next step. An arriving request also
            // signals changed_, but the predicate keeps that from cutting the pause short.
            if (changed_.wait_for(lock, pause->duration, [this] { return stopping_; })) {
              return false;
            }
          } else if (const auto* wait = std::get_if<CloudStream::Wait>(&step)) {
            if (!wait_gate(*wait->gate)) return false;
          } else if (std::holds_alternative<CloudStream::Break>(step)) {
            return false;
          } else if (std::holds_alternative<CloudStream::Silent>(step)) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_; });
            return false;
          }
        }
        sink.done();
        return true;
      });
}

}  // namespace mirvak::testing
