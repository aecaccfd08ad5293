/*
 * Computes a keyed 64-bit hash and holds the one key the process uses for its tables. The key and
 * four constants seed a state of four words. The input enters as 8-byte words, the remainder and
 * the length as a last one, and the mixed state is folded into one number. The key must not change
 * while the process runs, since a table filled under one key cannot be searched under another.
 */
#include "base/sip_hash.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <random>

namespace mirvak {
namespace {

// `bits` must be 1 to 63, as a shift by 64 is undefined.
constexpr std::uint64_t rotate_left(std::uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

// Built from single bytes, so the result does not depend on the machine's byte order and the
// pointer needs no alignment.
std::uint64_t little_endian_word(const std::uint8_t* bytes) {
  std::uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
  return word;
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotate_left(v1, 13);
    v1 ^= v0;
    v0 = rotate_left(v0, 32);
    v2 += v3;
    v3 = rotate_left(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotate_left(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotate_left(v1, 17);
    v1 ^= v2;
    v2 = rotate_left(v2, 32);
  }

  // The two rounds for each word are the 2 in SipHash-2-4; the 4 is the rounds at the end.
  void absorb(std::uint64_t word) {
    v3 ^= word;
    round();
    round();
    v0 ^= word;
  }
};

SipHashKey drawn_key() {
  SipHashKey key{};
  try {
    std::random_device source;
    for (std::size_t i = 0; i < key.size(); i += 4) {
      const std::uint32_t word = source();
      std::memcpy(key.data() + i, &word, 4);
    }
  } catch (const std::exception&) {
    // No random source at all: the start time and where this process was loaded still differ
    // from one run to the next, which nobody outside can read.
    const auto now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto place = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&key));
    std::memcpy(key.data(), &now, 8);
    std::memcpy(key.data() + 8, &place, 8);
  }
  return key;
}

}  // namespace

std::uint64_t sip_hash_2_4(const SipHashKey& key, std::string_view bytes) {
  const std::uint64_t k0 = little_endian_word(key.data());
  const std::uint64_t k1 = little_endian_word(key.data() + 8);
  SipState state{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
                 k1 ^ 0x7465646279746573ULL};
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // Clears the low three bits: 13 bytes make one whole word of 8 and leave 5 for the last.
  const std::size_t whole = bytes.size() & ~std::size_t{7};
  for (std::size_t at = 0; at < whole; at += 8) state.absorb(little_endian_word(data + at));
  // The last word: the remaining bytes, with the length's low byte on top.
  std::uint64_t last = static_cast<std::uint64_t>(bytes.size() & 0xff) << 56;
  // At most seven bytes remain, so they fill bits 0 to 55 and never touch the length above them.
  for (std::size_t i = 0; i < (bytes.size() & 7); ++i) {
    last |= static_cast<std::uint64_t>(data[whole + i]) << (8 * i);
  }
  state.absorb(last);
  state.v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) state.round();
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

const SipHashKey& process_hash_key() {
  // Drawn on the first call; threads that arrive meanwhile wait for it.
  static const SipHashKey key = drawn_key();
  return key;
}

}  // namespace mirvak
