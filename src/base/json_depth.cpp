#include "base/json_depth.h"

namespace mirvak {
namespace {

// Calls `visit` with each byte of `text` outside its strings, the quote that opens a string
// included; stops as soon as `visit` answers false. True when it went through.
template <class Visit>
bool visit_outside_strings(std::string_view text, Visit visit) {
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') in_string = true;
    if (!visit(c)) return false;
  }
  return true;
}

// A byte that cannot continue a number or a literal.
bool ends_word(char c) {
  switch (c) {
    case '"':
    case ',':
    case ':':
    case '[':
    case ']':
    case '{':
    case '}':
    case ' ':
    case '\t':
    case '\n':
    case '\r':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool json_nesting_within(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  return visit_outside_strings(text, [&](char c) {
    if (c == '[' || c == '{') return ++depth <= max_depth;
    if ((c == ']' || c == '}') && depth > 0) --depth;
    return true;
  });
}

bool json_values_within(std::string_view text, std::size_t max_values) {
  std::size_t values = 0;
  bool in_word = false;  // within a number or a literal
  return visit_outside_strings(text, [&](char c) {
    const bool starts_value = c == '"' || c == '[' || c == '{' || (!in_word && !ends_word(c));
    in_word = !ends_word(c);
    return !starts_value || ++values <= max_values;
  });
}

}  // namespace mirvak
