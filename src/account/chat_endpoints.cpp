/*
 * Talks to the chat endpoints: one call starts the streamed reply, one turns a refused send into
 * an error, and one asks whether the chat is open. Each request gets a client of its own from
 * build_chat_client. The status is judged before a body is read, and a body is measured before it
 * is parsed.
 */
#include "account/chat_endpoints.h"

#include <chrono>

#include "account/chat_request.h"
#include "account/cloud_answer.h"
#include "account/cloud_api.h"
#include "base/concat.h"

namespace mirvak {
namespace {

constexpr std::string_view kSendPath = "/api/DesktopChat/send";
constexpr std::string_view kStatusPath = "/api/DesktopChat/status";
constexpr std::chrono::milliseconds kStatusTimeout{15'000};

}  // namespace

Result<HttpExchange> start_chat_send(std::string_view api_base, const Secret& token,
                                     std::string request_json) {
  auto client = build_chat_client();
  if (!client) return client.error();
  HttpRequest request = HttpRequest::to(concat({api_base, kSendPath}), &token);
  request.method = "POST";
  // The parameter is taken by value, so the body can be moved on without another copy.
  request.json_body = std::move(request_json);
  return client->start(request);
}

AppError chat_send_refusal(HttpExchange& exchange, int status) {
  if (status == 401) return AppError::session_expired();
  if (status == 503) return AppError::chat_unavailable();
  // A body that cannot be read, holds too many values, does not parse or has no message falls
  // through to the status text.
  if (auto body = exchange.read_body(); body && check_cloud_answer_size(*body)) {
    if (auto message = chat_error_message(*body); message && *message) {
      return AppError::network(std::move(**message));
    }
  }
  return AppError::network("sunucu " + std::to_string(status) + " döndürdü");
}

Result<bool> fetch_chat_status(std::string_view api_base, const Secret& token) {
  auto client = build_chat_client();
  if (!client) return client.error();
  HttpRequest request = HttpRequest::to(concat({api_base, kStatusPath}), &token);
  request.total_timeout = kStatusTimeout;
  request.max_answer_bytes = kMaxChatStatusBytes;
  auto exchange = client->start(request);
  if (!exchange) return exchange.error();
  auto head = exchange->wait_head();
  if (!head) return head.error();
  const int status = **head;
  if (status == 401) return AppError::session_expired();
  // A 500, say, answers false rather than an error, and its body stays unread.
  if (status < 200 || status > 299) return false;
  auto body = exchange->read_body();
  if (!body) return body.error();
  if (auto size = check_cloud_answer_size(*body); !size) return size.error();
  auto available = chat_available(*body);
  if (!available) return client_error(client_error_kind::kDecoding, exchange->url());
  return *available;
}

}  // namespace mirvak
