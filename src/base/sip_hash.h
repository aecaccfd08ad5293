#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mirvak {

// The 128-bit key of SipHash-2-4.
using SipHashKey = std::array<std::uint8_t, 16>;

// SipHash-2-4 of `bytes` under `key`: a keyed hash whose collisions cannot be found without the
// key, for hash tables filled from outside input.
std::uint64_t sip_hash_2_4(const SipHashKey& key, std::string_view bytes);

// A key drawn once per process from the system's random source (std::random_device), the same
// for every caller of the process. Safe from any thread.
const SipHashKey& process_hash_key();

// The hasher of a table whose keys come from outside input: SipHash-2-4 under the process's key,
// so no one outside can build keys that fall together and make the table quadratic.
struct KeyedStringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return static_cast<std::size_t>(sip_hash_2_4(process_hash_key(), text));
  }
};

}  // namespace mirvak
