#pragma once

#include <cstdint>
#include <string>

namespace mirvak {

inline constexpr std::uint64_t kMebibyte = 1024 * 1024;

// A size limit as people read it in messages: a whole number of mebibytes, written with the
// "MB" they know ("50 MB" for 52,428,800 bytes). REQUIRES: `bytes` is a multiple of kMebibyte
// (the limits check it with a static_assert beside their constant).
std::string megabytes_text(std::uint64_t bytes);

}  // namespace mirvak
