/*
 * Turns the raw bytes of a browser request into a sign-in callback and builds the page sent back.
 * The bytes go through loopback_request_target and its text through parse_loopback_callback; the
 * caller then picks a LoopbackAnswer for loopback_response. The functions share no state, and
 * input they cannot use gives an empty string or optional.
 */
#include "account/loopback_callback.h"

#include "account/form_urlencoded.h"
#include "base/concat.h"
#include "base/utf8.h"
#include "net/url_parts.h"

namespace mirvak {

std::string loopback_request_target(std::span<const std::uint8_t> request) {
  const std::string text = utf8_lossy(request);
  std::string_view line = text;
  // Without a line feed the whole text counts as the line, so a request cut short still yields its
  // target.
  if (const std::size_t end = line.find('\n'); end != std::string_view::npos) {
    line = line.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  if (!line.starts_with("GET ")) return {};
  line.remove_prefix(4);
  return std::string(line.substr(0, line.find(' ')));
}

std::optional<LoopbackCallback> parse_loopback_callback(std::string_view target) {
  // The target lacks scheme and host, so a fixed origin makes it an absolute URL for parse_url.
  const auto url = parse_url(concat({"http://127.0.0.1", target}));
  if (!url || url->path != "/callback") return std::nullopt;

  std::optional<std::string> state;
  std::optional<std::string> code;
  std::optional<std::string> error;
  for (auto& [key, value] : form_urldecode(url->query.value_or(""))) {
    std::optional<std::string>* slot = key == "state"   ? &state
                                       : key == "code"  ? &code
                                       : key == "error" ? &error
                                                        : nullptr;
    // An empty value fills its slot too: "code=&code=x" leaves the code empty, and the check below
    // refuses it.
    if (slot != nullptr && !*slot) *slot = std::move(value);
  }
  if (!state) return std::nullopt;
  if (!code && error) return LoopbackCallback{LoopbackCallback::Kind::Denied, {}, *state};
  if (code && !code->empty() && !error) {
    return LoopbackCallback{LoopbackCallback::Kind::Code, *code, *state};
  }
  return std::nullopt;
}

std::string loopback_response(LoopbackAnswer answer) {
  std::string_view status = "200 OK";
  std::string_view message;
  switch (answer) {
    case LoopbackAnswer::NotFound:
      status = "404 Not Found";
      break;
    case LoopbackAnswer::Denied:
      message = "Giriş iptal edildi. Bu sekmeyi kapatabilirsiniz.";
      break;
    case LoopbackAnswer::SignedIn:
      message = "Giriş tamamlandı. Mirvak AI Verovuzo'ya dönebilir, bu sekmeyi kapatabilirsiniz.";
      break;
  }
  const std::string page =
      concat({"<!doctype html><meta charset=utf-8><title>Mirvak AI Verovuzo</title><body style=",
              "\"font:15px system-ui;display:grid;place-items:center;height:90vh;color:#0f3433\"",
              "><p>", message, "</p>"});
  // The length counts UTF-8 bytes, not characters, as HTTP requires; "ş" counts as two.
  return concat({"HTTP/1.1 ", status,
                 "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ",
                 std::to_string(page.size()),
                 "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n", page});
}

}  // namespace mirvak
