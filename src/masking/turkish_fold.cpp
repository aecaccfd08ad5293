/*
 * Rewrites a text one code point at a time: next_code_point moves the offset on, and the result
 * grows in a new string. Both lower-casing functions map through turkish_lower_code_point, so they
 * agree on every letter.
 */
#include "masking/turkish_fold.h"

#include "masking/unicode_text.h"

namespace mirvak {

std::string turkish_lowercase(std::string_view text) {
  std::string out;
  // The spare eighth is for letters that grow: "I" is one byte, "ı" two.
  out.reserve(text.size() + text.size() / 8);
  std::size_t offset = 0;
  while (offset < text.size()) {
    append_utf8(out, turkish_lower_code_point(next_code_point(text, offset)));
  }
  return out;
}

std::string fold_key(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  bool pending_blank = false;
  std::size_t offset = 0;
  while (offset < text.size()) {
    const std::int32_t code_point = next_code_point(text, offset);
    if (is_white_space_code_point(code_point)) {
      // The blank is only noted here and written before the next visible character, so none leads
      // or trails: "  A  B " gives "a b".
      pending_blank = !out.empty();
      continue;
    }
    if (pending_blank) {
      out.push_back(' ');
      pending_blank = false;
    }
    append_utf8(out, turkish_lower_code_point(code_point));
  }
  return out;
}

std::string remove_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    const std::size_t start = offset;
    if (!is_white_space_code_point(next_code_point(text, offset))) {
      // Copies the original bytes, so an ill-formed sequence stays as it was.
      out.append(text.substr(start, offset - start));
    }
  }
  return out;
}

}  // namespace mirvak
