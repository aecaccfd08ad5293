/*
 * Finds words and trimmed ranges by decoding the text forward and testing each character for
 * White_Space. Results are views into the caller's text, so they must not outlive it. An
 * ill-formed sequence decodes to a negative value, which is tested before the cast and treated as
 * part of a word.
 */
#include "base/white_space.h"

#include <unicode/uchar.h>

#include <cstdint>

#include "base/utf8.h"

namespace mirvak {
bool is_white_space(char32_t code_point) {
  return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_WHITE_SPACE) != 0;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t offset = 0;
  std::size_t word_start = 0;
  bool in_word = false;
  while (offset < text.size()) {
    const std::size_t start = offset;
    const std::int32_t code_point = next_code_point(text, offset);
    const bool space = code_point >= 0 && is_white_space(static_cast<char32_t>(code_point));
    if (space && in_word) {
      words.push_back(text.substr(word_start, start - word_start));
      in_word = false;
    } else if (!space && !in_word) {
      word_start = start;
      in_word = true;
    }
  }
  // A text that does not end in white space leaves its last word open.
  if (in_word) words.push_back(text.substr(word_start));
  return words;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t offset = 0;
  // The text size marks that no visible character has been seen. For two spaces, "ab" and a space,
  // first becomes 2 and end becomes 4.
  std::size_t first = text.size();
  std::size_t end = 0;
  while (offset < text.size()) {
    const std::size_t start = offset;
    const std::int32_t code_point = next_code_point(text, offset);
    if (code_point < 0 || !is_white_space(static_cast<char32_t>(code_point))) {
      if (first == text.size()) first = start;
      end = offset;
    }
  }
  if (first == text.size()) return text.substr(0, 0);
  return text.substr(first, end - first);
}

}  // namespace mirvak
