/*
 * Measures, cuts, lower-cases and replaces within UTF-8 text, with no state shared between calls.
 * Counting and cutting look only at the high bits of each byte and validate nothing, so their
 * results hold only for well-formed input.
 */
#include "documents/utf8_text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace mirvak {

std::string lower_case_root(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

std::size_t utf8_code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (const char ch : text) {
    // Every byte that is not a continuation byte starts a scalar value.
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string_view utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Stops at the first byte of the character after the last one wanted, so no sequence is
      // split. For "çay" and a count of 2 that is byte 3, giving "ça". The result points into
      // `text`.
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if ((byte & 0xC0) == 0x80) continue;
    // A four-byte sequence encodes a character at or above U+10000: a surrogate pair.
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  // An empty `from` would match at `start` without ever advancing it.
  for (std::size_t at; (at = text.find(from, start)) != std::string_view::npos;
       start = at + from.size()) {
    out.append(text.substr(start, at - start));
    out.append(to);
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace mirvak
