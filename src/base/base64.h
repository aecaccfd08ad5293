#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace mirvak {

// Decodes standard Base64 (RFC 4648, "+/" alphabet, "=" padding required). Nothing for any
// other character, a wrong length, bad padding or non-zero bits after the last byte.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace mirvak
