#pragma once

#include <string_view>

namespace mirvak {

// The texts a Network error carries from the HTTP client, which the user's message
// (app_error_message) tells apart: whether the server was reached, and what the user can do.

// The kinds of client failure; the client's text is the kind, then, when it concerns a request,
// " for url (", the URL, ")".
namespace client_error_kind {
inline constexpr std::string_view kBuilder = "builder error";
inline constexpr std::string_view kSending = "error sending request";
inline constexpr std::string_view kRedirect = "error following redirect";
inline constexpr std::string_view kBody = "request or response body error";
inline constexpr std::string_view kDecoding = "error decoding response body";
}  // namespace client_error_kind

// The starts of the client's status failures, followed by the status text and the URL part.
inline constexpr std::string_view kClientStatusPrefix = "HTTP status client error (";
inline constexpr std::string_view kServerStatusPrefix = "HTTP status server error (";

// An answer beyond the byte or value bound of its call.
inline constexpr std::string_view kAnswerTooLargeText =
    "sunucunun yanıtı işlenemeyecek kadar büyük";

}  // namespace mirvak
