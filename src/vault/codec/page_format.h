#pragma once

// The encrypted page format of a vault file (the SQLCipher 4 defaults):
//
//   page n (4096 bytes on disk):
//     [0, 4016)      AES-256-CBC ciphertext of SQLite's page image, no padding
//     [4016, 4032)   the random IV of this write
//     [4032, 4096)   HMAC-SHA512 over ciphertext || IV || n (4 bytes, little-endian)
//   page 1 differs only at the start: its first 16 bytes hold the file's random salt in clear
//   (where SQLite keeps "SQLite format 3\0"), and the ciphertext covers [16, 4016).
//
// SQLite sees 80 reserved bytes at the end of every page (header byte 20 = 80), so its own
// content never reaches [4016, 4096). The AES key is the raw 32-byte vault key; the HMAC key
// is PBKDF2-HMAC-SHA512(key, salt XOR 0x3a, 2 iterations, 32 bytes).

#include <cstdint>

namespace mirvak::codec {

inline constexpr int kPageSize = 4096;
inline constexpr int kKeyBytes = 32;
inline constexpr int kSaltBytes = 16;
inline constexpr int kIvBytes = 16;
inline constexpr int kHmacBytes = 64;
inline constexpr int kReserveBytes = kIvBytes + kHmacBytes;
inline constexpr int kUsableBytes = kPageSize - kReserveBytes;

// What SQLite expects at the start of page 1 in place of the salt.
inline constexpr char kSqliteHeader[kSaltBytes + 1] = "SQLite format 3";

}  // namespace mirvak::codec
