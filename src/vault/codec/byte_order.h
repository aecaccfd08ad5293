/*
 * Converts 32-bit numbers to and from four bytes, highest first, whatever the machine's own order:
 * 0x01020304 is stored as 01 02 03 04.
 */
#pragma once

#include <cstdint>

namespace mirvak::codec {

// SQLite's file formats store their 32-bit numbers big-endian.
inline std::uint32_t get_big_endian_32(const std::uint8_t* at) {
  // Widened before the shift: a byte promoted to int could overflow at 24.
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

inline void put_big_endian_32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 24);
  at[1] = static_cast<std::uint8_t>(value >> 16);
  at[2] = static_cast<std::uint8_t>(value >> 8);
  at[3] = static_cast<std::uint8_t>(value);
}

}  // namespace mirvak::codec
