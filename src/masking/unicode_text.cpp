/*
 * Classifies and lower-cases single code points, and splits text into words with the white space
 * test. Negative values, which stand for ill-formed bytes, are answered first, before they could
 * index a table or reach ICU. ASCII is settled by plain comparisons; above it, white space and
 * lower case come from tables below U+0800, and the other tests ask ICU.
 */
#include "masking/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>

#include "base/white_space.h"

namespace mirvak {
namespace {

constexpr std::int32_t kReplacementCharacter = 0xFFFD;

// The answers for the one- and two-byte characters, which make up nearly all of a Turkish text,
// looked up once instead of asking ICU for every character.
constexpr std::int32_t kSmallCharacters = 0x800;

struct SmallCharacterTables {
  std::array<std::int32_t, kSmallCharacters> lower{};
  std::array<bool, kSmallCharacters> white_space{};

  SmallCharacterTables() {
    for (std::int32_t c = 0; c < kSmallCharacters; ++c) {
      // "I" needs its own case because u_tolower knows no Turkish rule and would give "i".
      lower[c] = c == 'I' ? 0x0131 : c == 0x0130 ? 'i' : u_tolower(c);
      white_space[c] = is_white_space(static_cast<char32_t>(c));
    }
  }
};

// Built on the first call, which only a character from U+0080 to U+07FF makes; the language makes
// this initialisation safe between threads.
const SmallCharacterTables& small_characters() {
  static const SmallCharacterTables tables;
  return tables;
}

}  // namespace

bool is_white_space_code_point(std::int32_t code_point) {
  if (code_point < 0) return false;
  if (code_point < 0x80) return code_point == ' ' || (code_point >= 0x09 && code_point <= 0x0D);
  if (code_point < kSmallCharacters) return small_characters().white_space[code_point];
  return is_white_space(static_cast<char32_t>(code_point));
}

// Both bounds must lie on character boundaries within the text: decoding reads `text` itself, so
// an `end` inside a character would give a word reaching past it. For "a bc" from 0 to 4 the
// result is {0,1}, {2,4}.
std::vector<std::pair<std::size_t, std::size_t>> words_between(std::string_view text,
                                                               std::size_t start, std::size_t end) {
  std::vector<std::pair<std::size_t, std::size_t>> words;
  std::size_t offset = start;
  while (offset < end) {
    const std::size_t word_start = offset;
    if (is_white_space_code_point(next_code_point(text, offset))) continue;
    std::size_t word_end = offset;
    while (word_end < end) {
      // Decodes on a copy, so that word_end stays before the white space that ends the word.
      std::size_t next = word_end;
      if (is_white_space_code_point(next_code_point(text, next))) break;
      word_end = next;
    }
    words.emplace_back(word_start, word_end);
    offset = word_end;
  }
  return words;
}

bool is_alphanumeric_code_point(std::int32_t code_point) {
  if (code_point < 0) return false;
  if (code_point < 0x80) {
    return (code_point >= '0' && code_point <= '9') || (code_point >= 'a' && code_point <= 'z') ||
           (code_point >= 'A' && code_point <= 'Z');
  }
  // Alphabetic leaves out decimal digits and numbers such as "²", which the categories below add.
  if (u_hasBinaryProperty(code_point, UCHAR_ALPHABETIC)) return true;
  const auto category = u_charType(code_point);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

bool is_letter_code_point(std::int32_t code_point) {
  if (code_point < 0) return false;
  if (code_point < 0x80) {
    return (code_point >= 'a' && code_point <= 'z') || (code_point >= 'A' && code_point <= 'Z');
  }
  // The mask has one bit set, that of the character's category, so one test covers all the letter
  // categories.
  return (U_GET_GC_MASK(code_point) & U_GC_L_MASK) != 0;
}

bool is_cased_letter_code_point(std::int32_t code_point) {
  if (code_point < 0) return false;
  if (code_point < 0x80) {
    return (code_point >= 'a' && code_point <= 'z') || (code_point >= 'A' && code_point <= 'Z');
  }
  // Narrower than the letter test: letters without case, title-case letters and modifier letters
  // fail.
  return (U_GET_GC_MASK(code_point) & (U_GC_LL_MASK | U_GC_LU_MASK)) != 0;
}

std::int32_t turkish_lower_code_point(std::int32_t code_point) {
  if (code_point < 0) return kReplacementCharacter;
  // Must come before the ASCII range below, which would turn "I" into "i".
  if (code_point == 'I') return 0x0131;  // dotless ı
  if (code_point == 0x0130) return 'i';  // İ
  if (code_point < 0x80) {
    return (code_point >= 'A' && code_point <= 'Z') ? code_point + ('a' - 'A') : code_point;
  }
  if (code_point < kSmallCharacters) return small_characters().lower[code_point];
  return u_tolower(code_point);
}

}  // namespace mirvak
