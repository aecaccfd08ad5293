#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Lower-case hexadecimal text of `bytes`.
std::string hex_encode(std::span<const std::uint8_t> bytes);

// Writes the lower-case hex of `bytes` into `out`, which must hold exactly twice as many chars.
// For secrets: the caller owns (and wipes) the output buffer.
void hex_encode_into(std::span<const std::uint8_t> bytes, std::span<char> out);

// The bytes of a text of hex digit pairs (either case); nullopt for an odd length or a non-digit.
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text);

// Decodes into `out`, which must be exactly half the text's length. False (and `out`
// zeroed) on a bad text. For secrets, whose bytes must not pass through a growing buffer.
bool hex_decode_into(std::string_view text, std::span<std::uint8_t> out);

}  // namespace mirvak
