#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/secret.h"

namespace mirvak {

// The exchange of a sign-in code for the session token: POST "/api/auth/desktop/token".

// The answer bound: the token and a short message, with room for a long signed token.
inline constexpr std::size_t kMaxTokenAnswerBytes = 256 * 1024;

// The cloud's answer to the exchange.
struct TokenResponse {
  bool success = false;
  std::optional<Secret> token;  // absent and null are the same
  std::optional<std::string> message;
};

// The answer's record; an empty optional when the body does not decode: not one JSON object as
// read_json_document reads it, "success" missing or not a boolean, "token" or "message" neither
// text nor null, or one of the three keys given twice. Other keys are ignored. The parsed
// document's strings are wiped before it is released.
std::optional<TokenResponse> parse_token_response(std::string_view body);

// The token of an accepted answer: a non-empty token, "success" true and a 2xx status. An empty
// token counts as none. Otherwise SignIn with the answer's message, or "sunucu {} döndürdü"
// with the status text when it has none.
Result<Secret> accept_token_response(int status, TokenResponse response);

// Posts the code with the attempt's verifier and redirect URI, without a bearer token, to the
// cloud API under `api_base`, and gives the accepted token. Network with the client's text when the
// request fails or its answer goes past kMaxTokenAnswerBytes, the error of check_cloud_answer_size
// when the answer holds too many values, "error decoding response body" when it does not decode;
// the SignIn errors of accept_token_response. Blocks until the answer has been read. The request
// and answer bodies are wiped before it returns.
Result<Secret> exchange_sign_in_code(std::string_view api_base, std::string_view code,
                                     const Secret& verifier, std::string_view redirect_uri);

}  // namespace mirvak
