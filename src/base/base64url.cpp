/*
 * Turns bytes into text three at a time: 24 bits give four 6-bit indexes into the alphabet, and a
 * tail of one or two bytes gives two or three characters. The string version sizes its buffer
 * first and hands it to the span version. That one does the encoding and allocates nothing.
 */
#include "base/base64url.h"

#include <cassert>

namespace mirvak {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

}  // namespace

void base64url_encode_into(std::span<const std::uint8_t> bytes, std::span<char> out) {
  assert(out.size() == base64url_length(bytes.size()));
  std::size_t written = 0;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) |
                                (std::uint32_t{bytes[i + 1]} << 8) | std::uint32_t{bytes[i + 2]};
    out[written++] = kAlphabet[(group >> 18) & 0x3f];
    out[written++] = kAlphabet[(group >> 12) & 0x3f];
    out[written++] = kAlphabet[(group >> 6) & 0x3f];
    out[written++] = kAlphabet[group & 0x3f];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The absent low bytes count as zero bits: the single byte 0xff gives the indexes 63 and 48,
    // the text "_w".
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
    out[written++] = kAlphabet[(group >> 18) & 0x3f];
    out[written++] = kAlphabet[(group >> 12) & 0x3f];
    if (rest == 2) out[written++] = kAlphabet[(group >> 6) & 0x3f];
  }
}

std::string base64url_encode(std::span<const std::uint8_t> bytes) {
  std::string text(base64url_length(bytes.size()), '\0');
  base64url_encode_into(bytes, text);
  return text;
}

}  // namespace mirvak
