#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "account/cloud_context.h"
#include "account/form_urlencoded.h"
#include "base/json.h"
#include "base/result.h"
#include "net/http_client.h"
#include "platform/credential_store.h"
#include "platform/secret.h"

namespace mirvak {

// Authenticated requests of the cloud API.

// Ordinary API calls: 30 s in all per request.
ClientSettings api_client_settings();
// The chat stream: 15 s to connect, then at most 120 s between two bytes; no total limit.
ClientSettings chat_client_settings();

// The HTTPS client of ordinary API calls (api_client_settings) and of the chat stream
// (chat_client_settings). Network with the client's text when it cannot be built.
Result<HttpClient> build_api_client();
Result<HttpClient> build_chat_client();

// Starts a GET of `api_base` followed by `path` with the bearer token; no query, no body. An
// answer of more than `max_answer_bytes` is refused (HttpRequest::max_answer_bytes).
Result<HttpExchange> authorized_get(HttpClient& client, std::string_view api_base,
                                    const Secret& token, std::string_view path,
                                    std::size_t max_answer_bytes);

// One call of the cloud API under `cloud.urls.api` with the session token stored in `store`:
// - no token: SignIn "bu özellik için Mirvak hesabıyla giriş yapın", nothing is sent;
// - transport failure or time-out: Network with the client's text;
// - an answer of more than `max_answer_bytes`: Network kAnswerTooLargeText;
// - 401: the stored token is removed when it is still the one sent (expire_session_token under
//   `cloud.token_lock`),
//   then SessionExpired, or the store's Keychain error when the removal fails;
// - an answer nested deeper than kMaxJsonNesting or holding more than kMaxCloudAnswerValues
//   values: Network (cloud_answer_json);
// - 2xx: the answer's JSON (cloud_answer_json);
// - other: Network with the string under "message" of a JSON object answer, else
//   "sunucu {} döndürdü" with http_status_text.
// The query pairs are appended form-urlencoded after "?" (no "?" for an empty list); `body` is
// sent as compact JSON. Blocks the calling thread until the answer is read.
Result<Json> cloud_api_call(CloudContext& cloud, CredentialStore& store, std::string_view method,
                            std::string_view path, std::span<const QueryPair> query,
                            const std::optional<Json>& body, std::size_t max_answer_bytes,
                            const ClientSettings& settings = api_client_settings());

// The SignIn reason of a cloud feature used without a stored token.
inline constexpr std::string_view kSignInForFeature =
    "bu özellik için Mirvak hesabıyla giriş yapın";

}  // namespace mirvak
