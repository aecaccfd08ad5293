/*
 * Builds a UUID by setting the fixed bits in 16 random bytes and hyphenating their hex text.
 */
#include "platform/uuid.h"

#include <array>

#include "base/hex.h"
#include "platform/random.h"

namespace mirvak {

Result<std::string> new_uuid_v4() {
  std::array<std::uint8_t, 16> bytes{};
  if (auto filled = fill_random(bytes); !filled) return filled.error();
  // Only the high four bits change: 0xab becomes 0x4b.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  const std::string hex = hex_encode(bytes);
  // The groups of 8, 4, 4, 4 and 12 use up all 32 digits.
  return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' +
         hex.substr(16, 4) + '-' + hex.substr(20, 12);
}

}  // namespace mirvak
