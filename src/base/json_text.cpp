#include "base/json_text.h"

#include <optional>

#include "base/utf8.h"

namespace mirvak {
namespace {

constexpr std::string_view kReplacement = "\\ufffd";

// The code unit of a "\uXXXX" escape starting at `at`, if there is one.
std::optional<unsigned> unicode_escape_at(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || (text[at + 1] != 'u' && text[at + 1] != 'U')) {
    return std::nullopt;
  }
  unsigned unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const char c = text[i];
    unit <<= 4;
    if (c >= '0' && c <= '9') {
      unit |= static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      unit |= static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      unit |= static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return unit;
}

bool is_high(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string with_lone_surrogates_replaced(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    // An escape is a backslash and an ASCII character. Before any other byte the backslash
    // stands alone (the reader refuses it) and the character after it is taken whole below,
    // so no escape splits a UTF-8 sequence.
    if (c == '\\' && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0x80) {
      const auto unit = text[at + 1] == 'u' ? unicode_escape_at(text, at) : std::nullopt;
      if (!unit) {
        // Any other escape (or a malformed one, which the reader reports) stays as it is.
        out.append(text.substr(at, 2));
        at += 2;
        continue;
      }
      if (is_high(*unit)) {
        const auto next = unicode_escape_at(text, at + 6);
        if (next && is_low(*next)) {
          out.append(text.substr(at, 12));
          at += 12;
          continue;
        }
        out.append(kReplacement);
      } else if (is_low(*unit)) {
        out.append(kReplacement);
      } else {
        out.append(text.substr(at, 6));
      }
      at += 6;
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x80) {
      out.push_back(c);
      ++at;
      continue;
    }
    const std::size_t start = at;
    if (next_code_point(text, at) < 0) {
      out.append("\xEF\xBF\xBD");
    } else {
      out.append(text.substr(start, at - start));
    }
  }
  return out;
}

}  // namespace mirvak
