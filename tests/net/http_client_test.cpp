#include "net/http_client.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "account/cloud_api.h"
#include "support/fake_cloud.h"
#include "support/loopback_server.h"
#include "support/test_clock.h"
#include "support/vault_test_support.h"

// libcurl refuses a transfer only when memory runs out or it is misused. This program's own
// curl_multi_add_handle stands before libcurl's, so that a test can have one refused: after
// `transfers_added_before_refusal` more transfers (none when negative).
namespace {
std::atomic<int> transfers_added_before_refusal = -1;
}  // namespace

extern "C" CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
  using Add = CURLMcode (*)(CURLM*, CURL*);
  static const auto libcurls = reinterpret_cast<Add>(dlsym(RTLD_NEXT, "curl_multi_add_handle"));
  int left = transfers_added_before_refusal.load();
  while (left > 0 && !transfers_added_before_refusal.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 0) return CURLM_OUT_OF_MEMORY;
  return libcurls(multi, easy);
}

namespace mirvak {
namespace {

using std::chrono::milliseconds;
using testing::CloudAnswer;
using testing::CloudStream;
using testing::FakeCloud;

// Reads the whole body piece by piece, as the chat does.
Result<std::string> read_stream(HttpExchange& exchange, const CancelCheck& check = {}) {
  std::string body;
  for (;;) {
    auto piece = exchange.read_piece(check);
    if (!piece) return piece.error();
    if (piece->kind != BodyPiece::Kind::Data) return body;
    body += piece->bytes;
  }
}

Result<HttpExchange> get(HttpClient& client, const std::string& url) {
  return client.start(HttpRequest::to(url));
}

// A wait's look at its cancellation, which moves the client's clock by `step` each time: time
// passes only while the client waits, as fast as it looks.
CancelCheck time_passes(testing::TestClock& clock, milliseconds step) {
  return [&clock, step] {
    clock.advance(step);
    return false;
  };
}

// The pieces of a script let out one at a time: each is let out by the first look of the wait
// for it, which first moves the client's clock by `step`. Time stands still while the piece
// travels.
class PacedPieces {
 public:
  PacedPieces(testing::TestClock& clock, std::size_t count, milliseconds step)
      : clock_(clock), step_(step) {
    for (std::size_t i = 0; i < count; ++i)
      gates_.push_back(std::make_shared<testing::CloudGate>());
  }
  // The script: each piece waits for its gate.
  CloudStream stream(const std::function<std::string(std::size_t)>& piece) const {
    CloudStream stream;
    for (std::size_t i = 0; i < gates_.size(); ++i) stream.wait(gates_[i]).send(piece(i));
    return stream;
  }
  // The check of the wait for the next piece.
  CancelCheck next() {
    const std::size_t index = let_out_++;
    return [this, index, done = false]() mutable {
      if (!done && index < gates_.size()) {
        clock_.advance(step_);
        gates_[index]->open();
        done = true;
      }
      return false;
    };
  }

 private:
  testing::TestClock& clock_;
  milliseconds step_;
  std::vector<std::shared_ptr<testing::CloudGate>> gates_;
  std::size_t let_out_ = 0;
};

TEST(HttpClient, ReadTimeoutCountsFromTheLastByteNotFromTheStart) {
  FakeCloud cloud;
  testing::TestClock clock;
  ClientSettings settings = chat_client_settings();
  settings.read_timeout = milliseconds(400);
  auto client = HttpClient::build(settings, clock);
  ASSERT_TRUE(client.has_value());

  // Eight pieces 150 ms apart: 1.2 s in all, never 400 ms without a byte.
  PacedPieces paced(clock, 8, milliseconds(150));
  cloud.stream("GET", "/yavas", paced.stream([](std::size_t i) { return std::to_string(i); }));
  auto exchange = get(*client, cloud.base_url() + "/yavas");
  ASSERT_TRUE(exchange.has_value());
  ASSERT_EQ(exchange->wait_head().value(), 200);
  std::string body;
  for (;;) {
    auto piece = exchange->read_piece(paced.next());
    ASSERT_TRUE(piece.has_value()) << ::testing::PrintToString(piece.error());
    if (piece->kind != BodyPiece::Kind::Data) break;
    body += piece->bytes;
  }
  EXPECT_EQ(body, "01234567");
  EXPECT_EQ(clock.now() - testing::TestClock().now(), milliseconds(1200));

  // Silence after the first piece ends the read with the body error.
  cloud.stream("GET", "/sessiz", CloudStream().send("ilk").go_silent());
  exchange = get(*client, cloud.base_url() + "/sessiz");
  ASSERT_TRUE(exchange.has_value());
  ASSERT_EQ(exchange->wait_head().value(), 200);
  auto silent = read_stream(*exchange, time_passes(clock, milliseconds(100)));
  ASSERT_FALSE(silent.has_value());
  EXPECT_EQ(silent.error(), AppError::network("request or response body error for url (" +
                                              cloud.base_url() + "/sessiz)"));

  // Silence before the head is a failure to send.
  cloud.silent("GET", "/bas");
  exchange = get(*client, cloud.base_url() + "/bas");
  ASSERT_TRUE(exchange.has_value());
  auto head = exchange->wait_head(time_passes(clock, milliseconds(100)));
  ASSERT_FALSE(head.has_value());
  EXPECT_EQ(head.error(),
            AppError::network("error sending request for url (" + cloud.base_url() + "/bas)"));
}

TEST(HttpClient, ReadTimeoutDoesNotCountTheReadersOwnWork) {
  // A reader busy between two pieces (waiting for the vault during a backup) used to find the
  // limit spent when it came back, though the next piece had long arrived.
  FakeCloud cloud;
  testing::TestClock clock;
  ClientSettings settings = chat_client_settings();
  settings.read_timeout = milliseconds(300);
  auto client = HttpClient::build(settings, clock);
  ASSERT_TRUE(client.has_value());

  auto second = std::make_shared<testing::CloudGate>();
  cloud.stream("GET", "/parca", CloudStream().send("bir").wait(second).send("iki"));
  auto exchange = get(*client, cloud.base_url() + "/parca");
  ASSERT_TRUE(exchange.has_value());
  ASSERT_EQ(exchange->wait_head().value(), 200);
  auto piece = exchange->read_piece();
  ASSERT_TRUE(piece.has_value());
  EXPECT_EQ(piece->bytes, "bir");
  second->open();
  clock.advance(milliseconds(900));  // the reader busy elsewhere, not a wait
  auto rest = read_stream(*exchange);
  ASSERT_TRUE(rest.has_value()) << ::testing::PrintToString(rest.error());
  EXPECT_EQ(*rest, "iki");

  // The server's silence after a busy reader still ends the read, as silence after the head.
  for (const auto& stream : {CloudStream().send("bir").go_silent(), CloudStream().go_silent()}) {
    cloud.stream("GET", "/sessiz", stream);
    exchange = get(*client, cloud.base_url() + "/sessiz");
    ASSERT_TRUE(exchange.has_value());
    ASSERT_EQ(exchange->wait_head().value(), 200);
    clock.advance(milliseconds(900));  // the busy reader again
    auto body = read_stream(*exchange, time_passes(clock, milliseconds(100)));
    ASSERT_FALSE(body.has_value());
    EXPECT_EQ(body.error(), AppError::network("request or response body error for url (" +
                                              cloud.base_url() + "/sessiz)"));
  }
}

TEST(HttpClient, ReadTimeoutDoesNotCountASlowUpload) {
  // A large request on a slow link used to be ended by the limit before the server could answer.
  // The server here reads at 6.4 MB a second of the client's clock: 32 MB take five seconds,
  // well beyond the limit, while what the socket buffers hold at the end (4 MB at most)
  // drains well within it. The bytes themselves still take their time through the socket.
  testing::TestClock clock;
  httplib::Server server;
  server.set_socket_options([](socket_t socket) {
    const int size = 64 * 1024;
    setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
  });
  std::atomic<std::size_t> received = 0;
  server.Post("/yukle", [&](const httplib::Request&, httplib::Response& response,
                            const httplib::ContentReader& read) {
    std::size_t paced = 0;
    read([&](const char*, std::size_t length) {
      received += length;
      for (paced += length; paced >= 64 * 1024; paced -= 64 * 1024) {
        clock.advance(milliseconds(10));  // the slow link
      }
      return true;
    });
    response.set_content("{}", "application/json");
  });
  std::thread serving;
  const int port = testing::serve_on_loopback(server, serving);
  ASSERT_GT(port, 0);

  ClientSettings settings = chat_client_settings();
  settings.read_timeout = milliseconds(3000);
  auto client = HttpClient::build(settings, clock);
  ASSERT_TRUE(client.has_value());
  HttpRequest request = HttpRequest::to("http://127.0.0.1:" + std::to_string(port) + "/yukle");
  request.method = "POST";
  request.json_body = "\"" + std::string(32 * 1024 * 1024, 'a') + "\"";
  auto exchange = client->start(request);
  ASSERT_TRUE(exchange.has_value());
  auto head = exchange->wait_head();
  server.stop();
  serving.join();
  ASSERT_TRUE(head.has_value()) << ::testing::PrintToString(head.error());
  EXPECT_EQ(*head, 200);
  EXPECT_EQ(received.load(), request.json_body->size());
  EXPECT_GE(clock.now() - testing::TestClock().now(), milliseconds(5120));
}

TEST(HttpClient, AnswerBeyondTheLimitIsBrokenOffAsTooLarge) {
  FakeCloud cloud;
  ClientSettings settings = api_client_settings();
  settings.max_answer_bytes = 1000;
  auto client = HttpClient::build(settings);
  ASSERT_TRUE(client.has_value());
  const std::string a(600, 'a');
  const std::string b(401, 'b');
  cloud.answer("GET", "/tam", CloudAnswer::text(200, a + std::string(400, 'b')));
  cloud.stream("GET", "/fazla", CloudStream().send(a).send(b));
  auto taken = std::make_shared<testing::CloudGate>();
  cloud.stream("GET", "/parcali", CloudStream().send(a).wait(taken).send(b));

  auto exchange = get(*client, cloud.base_url() + "/tam");
  ASSERT_TRUE(exchange.has_value());
  ASSERT_EQ(exchange->wait_head().value(), 200);
  auto body = exchange->read_body();
  ASSERT_TRUE(body.has_value()) << ::testing::PrintToString(body.error());
  EXPECT_EQ(body->size(), 1000u);

  exchange = get(*client, cloud.base_url() + "/fazla");
  ASSERT_TRUE(exchange.has_value());
  ASSERT_EQ(exchange->wait_head().value(), 200);
  body = exchange->read_body();
  ASSERT_FALSE(body.has_value());
  EXPECT_EQ(body.error(), AppError::network(std::string(kAnswerTooLargeText)));

  // A request's own bound replaces the client's, either way.
  for (const std::size_t bound : {999u, 1001u}) {
    SCOPED_TRACE(bound);
    HttpRequest request = HttpRequest::to(cloud.base_url() + "/fazla");
    request.max_answer_bytes = bound;
    exchange = client->start(request);
    ASSERT_TRUE(exchange.has_value());
    ASSERT_EQ(exchange->wait_head().value(), 200);
    body = exchange->read_body();
    ASSERT_EQ(body.has_value(), bound == 1001u);
    if (!body) {
      EXPECT_EQ(body.error(), AppError::network(std::string(kAnswerTooLargeText)));
    }
  }

  // A reader that takes the pieces as they come holds at most the limit at once.
  exchange = get(*client, cloud.base_url() + "/parcali");
  ASSERT_TRUE(exchange.has_value());
  ASSERT_EQ(exchange->wait_head().value(), 200);
  auto first = exchange->read_piece();
  ASSERT_TRUE(first.has_value()) << ::testing::PrintToString(first.error());
  EXPECT_EQ(first->bytes, a);
  taken->open();
  auto rest = read_stream(*exchange);
  ASSERT_TRUE(rest.has_value()) << ::testing::PrintToString(rest.error());
  EXPECT_EQ(*rest, b);
}

TEST(HttpClient, TotalTimeoutEndsABodyThatKeepsArriving) {
  FakeCloud cloud;
  testing::TestClock clock;
  ClientSettings settings = api_client_settings();
  settings.total_timeout = milliseconds(500);
  auto client = HttpClient::build(settings, clock);
  ASSERT_TRUE(client.has_value());
  // Forty pieces 50 ms apart: two seconds of an answer that never falls silent.
  PacedPieces paced(clock, 40, milliseconds(50));
  cloud.stream("GET", "/uzun", paced.stream([](std::size_t) { return "x"; }));
  auto exchange = get(*client, cloud.base_url() + "/uzun");
  ASSERT_TRUE(exchange.has_value());
  ASSERT_EQ(exchange->wait_head().value(), 200);
  std::string body;
  Result<BodyPiece> piece = BodyPiece{};
  while ((piece = exchange->read_piece(paced.next())) && piece->kind == BodyPiece::Kind::Data) {
    body += piece->bytes;
  }
  ASSERT_FALSE(piece.has_value());
  EXPECT_EQ(piece.error(), AppError::network("request or response body error for url (" +
                                             cloud.base_url() + "/uzun)"));
  EXPECT_EQ(body, std::string(9, 'x')) << "the tenth piece came at the limit";
}

TEST(HttpClient, ARequestLibcurlRefusesEndsTheExchange) {
  // A redirect whose next request could not be put in flight left a client without a time
  // limit waiting for it for ever.
  FakeCloud cloud;
  cloud.answer("GET", "/eski", CloudAnswer::redirect(302, cloud.base_url() + "/yeni"));
  cloud.answer("GET", "/yeni", CloudAnswer::text(200, "yeni"));
  auto client = HttpClient::build(ClientSettings{});
  ASSERT_TRUE(client.has_value());

  transfers_added_before_refusal = 1;  // the first request goes out, its redirect does not
  auto exchange = get(*client, cloud.base_url() + "/eski");
  ASSERT_TRUE(exchange.has_value());
  auto head = exchange->wait_head();
  ASSERT_FALSE(head.has_value());
  EXPECT_EQ(head.error(),
            AppError::network("error following redirect for url (" + cloud.base_url() + "/eski)"));
  EXPECT_TRUE(cloud.requests_to("GET", "/yeni").empty());

  transfers_added_before_refusal = 0;  // the request itself
  exchange = get(*client, cloud.base_url() + "/eski");
  ASSERT_FALSE(exchange.has_value());
  EXPECT_EQ(exchange.error(),
            AppError::network("error sending request for url (" + cloud.base_url() + "/eski)"));

  // Nothing left of either refusal: the client goes on.
  transfers_added_before_refusal = -1;
  exchange = get(*client, cloud.base_url() + "/eski");
  ASSERT_TRUE(exchange.has_value());
  ASSERT_EQ(exchange->wait_head().value(), 200);
  EXPECT_EQ(exchange->read_body().value(), "yeni");
}

TEST(HttpClient, BrokenStreamAndCancellationEndTheRead) {
  FakeCloud cloud;
  auto client = HttpClient::build(chat_client_settings());
  ASSERT_TRUE(client.has_value());

  cloud.stream("GET", "/kopuk", CloudStream().send("yarım").break_off());
  auto exchange = get(*client, cloud.base_url() + "/kopuk");
  ASSERT_TRUE(exchange.has_value());
  ASSERT_EQ(exchange->wait_head().value(), 200);
  auto body = read_stream(*exchange);
  ASSERT_FALSE(body.has_value());
  EXPECT_EQ(body.error().text(),
            "request or response body error for url (" + cloud.base_url() + "/kopuk)");

  // A cancellation ends a wait for the head and a wait for the next piece.
  std::atomic<bool> cancelled = false;
  const CancelCheck check = [&] { return cancelled.load(); };
  auto gate = std::make_shared<testing::CloudGate>();
  CloudAnswer held = CloudAnswer::text(200, "geç");
  held.hold = gate;
  cloud.answer("GET", "/bekle", held);
  exchange = get(*client, cloud.base_url() + "/bekle");
  ASSERT_TRUE(exchange.has_value());
  std::thread canceller([&] {
    cloud.wait_for_requests("GET", "/bekle", 1);
    cancelled = true;
  });
  auto head = exchange->wait_head(check);
  canceller.join();
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(*head, std::nullopt);

  cancelled = false;
  cloud.stream("GET", "/akis", CloudStream().send("a").go_silent());
  exchange = get(*client, cloud.base_url() + "/akis");
  ASSERT_TRUE(exchange.has_value());
  ASSERT_EQ(exchange->wait_head(check).value(), 200);
  auto piece = exchange->read_piece(check);
  ASSERT_TRUE(piece.has_value());
  EXPECT_EQ(piece->bytes, "a");
  cancelled = true;
  piece = exchange->read_piece(check);
  ASSERT_TRUE(piece.has_value());
  EXPECT_EQ(piece->kind, BodyPiece::Kind::Cancelled);
}

}  // namespace
}  // namespace mirvak
