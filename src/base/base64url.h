#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace mirvak {

// The unpadded base64url text (URL-safe alphabet, no "=") of byte strings: ⌈4n/3⌉ characters.

// The length of the text of `byte_count` bytes.
constexpr std::size_t base64url_length(std::size_t byte_count) { return (byte_count * 4 + 2) / 3; }

// Writes the text of `bytes` into `out`, which must hold exactly base64url_length(bytes.size())
// chars. For secrets: the caller owns (and wipes) both buffers.
void base64url_encode_into(std::span<const std::uint8_t> bytes, std::span<char> out);

// The text of `bytes`.
std::string base64url_encode(std::span<const std::uint8_t> bytes);

}  // namespace mirvak
