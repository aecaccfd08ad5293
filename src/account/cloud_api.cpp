/*
 * Sends cloud requests that carry the session token and turns the answer into JSON or an error.
 * cloud_api_call runs in a fixed order: token, client, request, status, body. Each step returns
 * its own error at once, so nothing is sent without a token, and a 401 is settled from the status
 * alone, before the body is read. authorized_get only starts a transfer and leaves status and body
 * to its caller.
 */
#include "account/cloud_api.h"

#include "account/cloud_answer.h"
#include "account/session_token.h"
#include "base/concat.h"
#include "net/http_status.h"

namespace mirvak {

ClientSettings api_client_settings() {
  ClientSettings settings;
  settings.total_timeout = std::chrono::milliseconds(30'000);
  return settings;
}

ClientSettings chat_client_settings() {
  ClientSettings settings;
  settings.connect_timeout = std::chrono::milliseconds(15'000);
  settings.read_timeout = std::chrono::milliseconds(120'000);
  return settings;
}

Result<HttpClient> build_api_client() { return HttpClient::build(api_client_settings()); }

Result<HttpClient> build_chat_client() { return HttpClient::build(chat_client_settings()); }

Result<HttpExchange> authorized_get(HttpClient& client, std::string_view api_base,
                                    const Secret& token, std::string_view path,
                                    std::size_t max_answer_bytes) {
  HttpRequest request = HttpRequest::to(concat({api_base, path}), &token);
  request.max_answer_bytes = max_answer_bytes;
  return client.start(request);
}

Result<Json> cloud_api_call(CloudContext& cloud, CredentialStore& store, std::string_view method,
                            std::string_view path, std::span<const QueryPair> query,
                            const std::optional<Json>& body, std::size_t max_answer_bytes,
                            const ClientSettings& settings) {
  auto token = load_session_token(store);
  if (!token) return token.error();
  // Two layers are checked: the Result fails when the store cannot be read, while an empty
  // optional means that no token is stored.
  if (!*token) return AppError::sign_in(std::string(kSignInForFeature));
  const Secret& bearer = **token;

  auto client = HttpClient::build(settings);
  if (!client) return client.error();
  std::string url = concat({cloud.urls.api, path});
  if (!query.empty()) url.append("?").append(form_urlencoded(query));
  HttpRequest request = HttpRequest::to(std::move(url), &bearer);
  request.method = method;
  request.max_answer_bytes = max_answer_bytes;
  // With the replace handler, ill-formed UTF-8 in a string becomes U+FFFD; the default handler
  // would throw.
  if (body) request.json_body = body->dump(-1, ' ', false, Json::error_handler_t::replace);
  auto exchange = client->start(request);
  if (!exchange) return exchange.error();

  auto status = exchange->wait_head();
  if (!status) return status.error();
  const int code = status->value();
  if (code == 401) {
    auto expired = expire_session_token(store, cloud.token_lock, bearer);
    if (!expired) return expired.error();
    return AppError::session_expired();
  }
  auto answer = exchange->read_body();
  if (!answer) return answer.error();
  // Parsed before the status is judged, so a body refused here reports this error even under a
  // 500.
  auto value = cloud_answer_json(*answer);
  if (!value) return value.error();
  if (code >= 200 && code <= 299) return value;
  if (value->is_object()) {
    const auto message = value->find("message");
    // A "message" that is not a string, as in {"message": 5}, falls through to the status text.
    if (message != value->end() && message->is_string()) {
      return AppError::network(message->get<std::string>());
    }
  }
  return AppError::network("sunucu " + http_status_text(code) + " döndürdü");
}

}  // namespace mirvak
