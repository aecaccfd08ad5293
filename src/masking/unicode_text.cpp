#include "masking/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "base/white_space.h"

namespace mirvak {
namespace {

constexpr std::int32_t kReplacementCharacter = 0xFFFD;

}  // namespace

bool is_white_space_code_point(std::int32_t code_point) {
  if (code_point < 0) return false;
  if (code_point < 0x80) return code_point == ' ' || (code_point >= 0x09 && code_point <= 0x0D);
  return is_white_space(static_cast<char32_t>(code_point));
}

bool is_alphanumeric_code_point(std::int32_t code_point) {
  if (code_point < 0) return false;
  if (code_point < 0x80) {
    return (code_point >= '0' && code_point <= '9') || (code_point >= 'a' && code_point <= 'z') ||
           (code_point >= 'A' && code_point <= 'Z');
  }
  if (u_hasBinaryProperty(code_point, UCHAR_ALPHABETIC)) return true;
  const auto category = u_charType(code_point);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

std::int32_t turkish_lower_code_point(std::int32_t code_point) {
  if (code_point < 0) return kReplacementCharacter;
  if (code_point == 'I') return 0x0131;  // dotless ı
  if (code_point == 0x0130) return 'i';  // İ
  if (code_point < 0x80) {
    return (code_point >= 'A' && code_point <= 'Z') ? code_point + ('a' - 'A') : code_point;
  }
  return u_tolower(code_point);
}

}  // namespace mirvak
