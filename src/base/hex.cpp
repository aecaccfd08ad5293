/*
 * Converts between bytes and pairs of hex digits, the high half of the byte first. The span
 * versions do the work in a buffer of the caller. The string and vector versions size a buffer to
 * fit and pass it on.
 */
#include "base/hex.h"

#include <algorithm>
#include <cassert>

namespace mirvak {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

// Gives -1 for a non-digit, so the decoder can tell a bad character by its sign.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void hex_encode_into(std::span<const std::uint8_t> bytes, std::span<char> out) {
  assert(out.size() == bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0f];
  }
}

std::string hex_encode(std::span<const std::uint8_t> bytes) {
  std::string out(bytes.size() * 2, '\0');
  hex_encode_into(bytes, out);
  return out;
}

bool hex_decode_into(std::string_view text, std::span<std::uint8_t> out) {
  if (text.size() != out.size() * 2) return false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int high = digit_value(text[2 * i]);
    const int low = digit_value(text[2 * i + 1]);
    if (high < 0 || low < 0) {
      // The pairs before the bad one are already written: "12zz" would otherwise leave 0x12 in the
      // buffer.
      std::fill(out.begin(), out.end(), 0);
      return false;
    }
    out[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text) {
  // Refused before anything is allocated.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> out(text.size() / 2);
  if (!hex_decode_into(text, out)) return std::nullopt;
  return out;
}

}  // namespace mirvak
