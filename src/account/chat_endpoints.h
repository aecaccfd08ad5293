#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"
#include "net/http_client.h"
#include "platform/secret.h"

namespace mirvak {

// The chat endpoints of the cloud API: the reply stream and the chat's availability.

// Starts the request for a reply on a client of the chat stream (chat_client_settings):
// `request_json` (chat_request_json) posted to the send endpoint under `api_base` with the
// bearer token.
Result<HttpExchange> start_chat_send(std::string_view api_base, const Secret& token,
                                     std::string request_json);

// What an answer of the send endpoint other than 200 means: 401 SessionExpired, 503
// ChatUnavailable, else Network with the "message" of the answer's error body, or "sunucu {}
// döndürdü" with the status when it holds none or too many values (check_cloud_answer_size).
AppError chat_send_refusal(HttpExchange& exchange, int status);

// The answer bound of the availability record, a flag or two.
inline constexpr std::size_t kMaxChatStatusBytes = 16 * 1024;

// Whether the cloud chat under `api_base` is open for the holder of `token`; at most 15 s in all. A
// 401 is SessionExpired (the caller keeps the token), any other status outside 2xx is false; an
// answer past kMaxChatStatusBytes is Network kAnswerTooLargeText, one of too many values is the
// error of check_cloud_answer_size, one that is no availability record Network "error decoding
// response body".
Result<bool> fetch_chat_status(std::string_view api_base, const Secret& token);

}  // namespace mirvak
