#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mirvak {

// What the browser brought back to the loopback listener: a code, or a sign-in given up in the
// browser. Both carry the state that has to match the attempt's.
struct LoopbackCallback {
  enum class Kind { Code, Denied };
  Kind kind = Kind::Code;
  std::string code;  // non-empty for Code; empty for Denied
  std::string state;

  bool operator==(const LoopbackCallback&) const = default;
};

// The request target of the first line of a request: the text after "GET " up to the next space
// or the line's end. Empty when the line does not start with "GET " (case counts). Bytes that
// are not UTF-8 are read as U+FFFD.
std::string loopback_request_target(std::span<const std::uint8_t> request);

// A callback when `target` has the path "/callback" (after URL normalisation, case counts) and
// a query with "state" and either a non-empty "code" and no "error", or an "error" and no
// "code". The first value of each key counts. Anything else is no callback.
std::optional<LoopbackCallback> parse_loopback_callback(std::string_view target);

// The answers the browser gets: a whole HTTP response with a small Turkish page.
enum class LoopbackAnswer { NotFound, Denied, SignedIn };
std::string loopback_response(LoopbackAnswer answer);

}  // namespace mirvak
