/*
 * Runs the HTTP client against a fake cloud server to pin how a request ends when the server is
 * slow, falls silent or breaks off, and when the caller cancels. Each exchange goes the same way:
 * start, wait for the head, then read the body, in pieces or whole. Failures come back as network
 * errors whose text depends on the stage reached and carries the URL, while a cancellation is a
 * successful result with its own value.
 */
#include "account/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "support/fake_cloud.h"
#include "support/vault_test_support.h"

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
    // Any kind other than Data ends the loop, a cancellation included, so this helper suits only
    // reads without a cancel check. On an error the bytes gathered so far are dropped.
    if (piece->kind != BodyPiece::Kind::Data) return body;
    body += piece->bytes;
  }
}

Result<HttpExchange> get(HttpClient& client, const std::string& url) {
  return client.start(HttpRequest::get(url, nullptr));
}

TEST(HttpClient, ReadTimeoutCountsFromTheLastByteNotFromTheStart) {
  FakeCloud cloud;
  ClientSettings settings = chat_client_settings();
  // Long enough for the 150 ms gaps below, yet well under the 1.2 s the whole body takes, so a
  // limit counted from the start would fail the first part.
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
  // The same client is used again for each part, so it must still work after an exchange that
  // timed out.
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

TEST(HttpClient, TotalTimeoutEndsABodyThatKeepsArriving) {
  FakeCloud cloud;
  ClientSettings settings = api_client_settings();
  // The pieces below come 50 ms apart and take 2 s in all, so a limit on silence would not fire;
  // only the total of 500 ms can end this read.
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

TEST(HttpClient, BrokenStreamAndCancellationEndTheRead) {
  FakeCloud cloud;
  auto client = HttpClient::build(chat_client_settings());
  ASSERT_TRUE(client.has_value());

  // The piece that did arrive does not turn the broken body into a shorter success: the read
  // reports the same error text as a timeout in the body.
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
  // The flag is read anew at each call, so a change made after the wait began is seen. It is
  // atomic because another thread sets it during the first wait.
  const CancelCheck check = [&] { return cancelled.load(); };
  auto gate = std::make_shared<testing::CloudGate>();
  CloudAnswer held = CloudAnswer::text(200, "geç");
  held.hold = gate;
  cloud.answer("GET", "/bekle", held);
  exchange = get(*client, cloud.base_url() + "/bekle");
  ASSERT_TRUE(exchange.has_value());
  // Waiting until the server has the request makes sure that the cancellation meets a request
  // already sent, not one still to start.
  std::thread canceller([&] {
    cloud.wait_for_requests("GET", "/bekle", 1);
    cancelled = true;
  });
  auto head = exchange->wait_head(check);
  // The join comes before the assertions because a failed ASSERT returns at once, and destroying a
  // thread that was not joined terminates the program.
  canceller.join();
  ASSERT_TRUE(head.has_value());
  // An empty status inside a successful result means cancelled; an error would mean that the
  // request failed.
  EXPECT_EQ(*head, std::nullopt);

  // The second part shares the check, so the flag has to be lowered or the next wait would end at
  // once.
  cancelled = false;
  cloud.stream("GET", "/akis", CloudStream().send("a").go_silent());
  exchange = get(*client, cloud.base_url() + "/akis");
  ASSERT_TRUE(exchange.has_value());
  ASSERT_EQ(exchange->wait_head(check).value(), 200);
  auto piece = exchange->read_piece(check);
  ASSERT_TRUE(piece.has_value());
  EXPECT_EQ(piece->bytes, "a");
  // The only piece has been taken and the server stays silent, so the next read has no data to
  // return and must report the cancellation.
  cancelled = true;
  piece = exchange->read_piece(check);
  ASSERT_TRUE(piece.has_value());
  EXPECT_EQ(piece->kind, BodyPiece::Kind::Cancelled);
}

}  // namespace
}  // namespace mirvak
