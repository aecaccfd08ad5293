/*
 * Tells numbers that merely have the right length from those whose check digits hold. The two
 * number checks get their digit values from digits_of, which refuses spaces and separators, while
 * the IBAN check strips white space itself and works on characters. Malformed input gives false,
 * and no state is kept between calls.
 */
#include "masking/checksums.h"

#include <string>

#include "masking/turkish_fold.h"

namespace mirvak {

std::optional<std::vector<std::uint8_t>> digits_of(std::string_view text) {
  std::vector<std::uint8_t> digits;
  digits.reserve(text.size());
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    digits.push_back(static_cast<std::uint8_t>(c - '0'));
  }
  return digits;
}

bool is_valid_tckn(std::string_view text) {
  const auto digits = digits_of(text);
  if (!digits || digits->size() != 11) return false;
  const auto& d = *digits;
  if (d[0] == 0) return false;
  const int odd = d[0] + d[2] + d[4] + d[6] + d[8];
  const int even = d[1] + d[3] + d[5] + d[7];
  // At least 7 * 1 - 36 + 100 = 71 (d0 is not 0), so the remainder is never negative.
  if (d[9] != (7 * odd - even + 100) % 10) return false;
  int sum = 0;
  for (int i = 0; i < 10; ++i) sum += d[i];
  return d[10] == sum % 10;
}

bool is_valid_vkn(std::string_view text) {
  const auto digits = digits_of(text);
  if (!digits || digits->size() != 10) return false;
  const auto& d = *digits;
  int sum = 0;
  for (int i = 0; i < 9; ++i) {
    const int t = (d[i] + 9 - i) % 10;
    // Nine is a case of its own because 9 times a power of two leaves 0 modulo 9, which would
    // change the sum. A first digit of 2 gives t = 1 and adds 512 % 9 = 8.
    sum += t == 9 ? 9 : (t * (1 << (9 - i))) % 9;
  }
  return d[9] == (10 - sum % 10) % 10;
}

bool is_valid_iban(std::string_view text) {
  const std::string s = remove_whitespace(text);
  if (s.size() != 26 || !s.starts_with("TR")) return false;
  for (char c : s) {
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!digit && !letter) return false;
  }
  const std::string rearranged = s.substr(4) + s.substr(0, 4);
  unsigned remainder = 0;
  // Reducing at every character keeps the number small enough for unsigned. A letter stands for
  // two decimal digits, so it shifts the remainder by 100: from 5, "T" gives (500 + 29) % 97 = 44.
  for (char c : rearranged) {
    if (c >= '0' && c <= '9') {
      remainder = (10 * remainder + static_cast<unsigned>(c - '0')) % 97;
    } else {
      // A letter counts as its character code minus 55 (A = 10 ... Z = 35).
      remainder = (100 * remainder + static_cast<unsigned>(c) - 55) % 97;
    }
  }
  return remainder == 1;
}

}  // namespace mirvak
