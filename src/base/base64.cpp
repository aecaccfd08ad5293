/*
 * Decodes padded Base64 strictly: a character outside the alphabet, whitespace included, rejects
 * the whole text.
 */
#include "base/base64.h"

namespace mirvak {
namespace {

int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Empty text passes and gives an empty vector, not a failure.
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  const std::string_view digits = text.substr(0, text.size() - padding);
  std::vector<std::uint8_t> out;
  out.reserve(digits.size() * 3 / 4);
  std::uint32_t bits = 0;
  int count = 0;
  // Only two "=" are cut off above; a third is met here and rejected.
  for (char c : digits) {
    const int value = value_of(c);
    if (value < 0) return std::nullopt;
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    count += 6;
    // "TWE=" brings 18 bits: two bytes, "Ma", and two zero bits left over. "TWF=" leaves 01 and is
    // refused below.
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> count));
      bits &= (1u << count) - 1;
    }
  }
  // The leftover bits of the last group must be zero (a canonical encoding).
  if (bits != 0) return std::nullopt;
  return out;
}

}  // namespace mirvak
