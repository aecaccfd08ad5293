#include "net/http_client.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "account/cloud_api.h"
#include "support/fake_cloud.h"
#include "support/loopback_server.h"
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
Result<std::string> read_stream(HttpExchange& exchange) {
  std::string body;
  for (;;) {
    auto piece = exchange.read_piece();
    if (!piece) return piece.error();
    if (piece->kind != BodyPiece::Kind::Data) return body;
    body += piece->bytes;
  }
}

Result<HttpExchange> get(HttpClient& client, const std::string& url) {
  return client.start(HttpRequest::to(url));
}

TEST(HttpClient, ReadTimeoutCountsFromTheLastByteNotFromTheStart) {
  FakeCloud cloud;
  ClientSettings settings = chat_client_settings();
  settings.read_timeout = milliseconds(400);
  auto client = HttpClient::build(settings);
  ASSERT_TRUE(client.has_value());

  // Eight pieces 150 ms apart: 1.2 s in all, never 400 ms without a byte.
  CloudStream trickle;
  for (int i = 0; i < 8; ++i) trickle.send(std::to_string(i)).pause(milliseconds(150));
  cloud.stream("GET", "/yavas", trickle);
  auto exchange = get(*client, cloud.base_url() + "/yavas");
  ASSERT_TRUE(exchange.has_value());
  ASSERT_EQ(exchange->wait_head().value(), 200);
  auto body = read_stream(*exchange);
  ASSERT_TRUE(body.has_value()) << ::testing::PrintToString(body.error());
  EXPECT_EQ(*body, "01234567");

  // Silence after the first piece ends the read with the body error.
  cloud.stream("GET", "/sessiz", CloudStream().send("ilk").go_silent());
  exchange = get(*client, cloud.base_url() + "/sessiz");
  ASSERT_TRUE(exchange.has_value());
  ASSERT_EQ(exchange->wait_head().value(), 200);
  body = read_stream(*exchange);
  ASSERT_FALSE(body.has_value());
  EXPECT_EQ(body.error(), AppError::network("request or response body error for url (" +
                                            cloud.base_url() + "/sessiz)"));

  // Silence before the head is a failure to send.
  cloud.silent("GET", "/bas");
  exchange = get(*client, cloud.base_url() + "/bas");
  ASSERT_TRUE(exchange.has_value());
  auto head = exchange->wait_head();
  ASSERT_FALSE(head.has_value());
  EXPECT_EQ(head.error(),
            AppError::network("error sending request for url (" + cloud.base_url() + "/bas)"));
}

TEST(HttpClient, ReadTimeoutDoesNotCountTheReadersOwnWork) {
  // A reader busy between two pieces (waiting for the vault during a backup) used to find the
  // limit spent when it came back, though the next piece had long arrived.
  FakeCloud cloud;
  ClientSettings settings = chat_client_settings();
  settings.read_timeout = milliseconds(300);
  auto client = HttpClient::build(settings);
  ASSERT_TRUE(client.has_value());

  cloud.stream("GET", "/parca", CloudStream().send("bir").pause(milliseconds(50)).send("iki"));
  auto exchange = get(*client, cloud.base_url() + "/parca");
  ASSERT_TRUE(exchange.has_value());
  ASSERT_EQ(exchange->wait_head().value(), 200);
  auto piece = exchange->read_piece();
  ASSERT_TRUE(piece.has_value());
  EXPECT_EQ(piece->bytes, "bir");
  std::this_thread::sleep_for(milliseconds(900));  // the reader busy elsewhere, not a wait
  auto rest = read_stream(*exchange);
  ASSERT_TRUE(rest.has_value()) << ::testing::PrintToString(rest.error());
  EXPECT_EQ(*rest, "iki");

  // The server's silence after a busy reader still ends the read, as silence after the head.
  for (const auto& stream : {CloudStream().send("bir").go_silent(), CloudStream().go_silent()}) {
    cloud.stream("GET", "/sessiz", stream);
    exchange = get(*client, cloud.base_url() + "/sessiz");
    ASSERT_TRUE(exchange.has_value());
    ASSERT_EQ(exchange->wait_head().value(), 200);
    std::this_thread::sleep_for(milliseconds(900));  // the busy reader again
    auto body = read_stream(*exchange);
    ASSERT_FALSE(body.has_value());
    EXPECT_EQ(body.error(), AppError::network("request or response body error for url (" +
                                              cloud.base_url() + "/sessiz)"));
  }
}

TEST(HttpClient, ReadTimeoutDoesNotCountASlowUpload) {
  // A large request on a slow link used to be ended by the limit before the server could answer.
  // The server here reads at about 6 MB/s: 32 MB take five seconds or more, well beyond the limit,
  // while what the sender's socket buffers hold at the end (4 MB at most) drains well within it.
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
        std::this_thread::sleep_for(milliseconds(10));  // the slow link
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
  auto client = HttpClient::build(settings);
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
}

TEST(HttpClient, AnswerBeyondTheLimitIsABodyError) {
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
  EXPECT_EQ(body.error(), AppError::network("request or response body error for url (" +
                                            cloud.base_url() + "/fazla)"));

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
  ClientSettings settings = api_client_settings();
  settings.total_timeout = milliseconds(500);
  auto client = HttpClient::build(settings);
  ASSERT_TRUE(client.has_value());
  CloudStream endless;
  for (int i = 0; i < 40; ++i) endless.send("x").pause(milliseconds(50));
  cloud.stream("GET", "/uzun", endless);
  auto exchange = get(*client, cloud.base_url() + "/uzun");
  ASSERT_TRUE(exchange.has_value());
  ASSERT_EQ(exchange->wait_head().value(), 200);
  auto body = exchange->read_body();
  ASSERT_FALSE(body.has_value());
  EXPECT_EQ(body.error(), AppError::network("request or response body error for url (" +
                                            cloud.base_url() + "/uzun)"));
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
