#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"

namespace mirvak {

// Fills `out` from the operating system's cryptographically secure random source.
// Fails (Other, with the generator's text) only when the source is unavailable.
Result<void> fill_random(std::span<std::uint8_t> out);

}  // namespace mirvak
