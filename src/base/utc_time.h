#pragma once

#include <chrono>

namespace mirvak {

// A moment in UTC with nanosecond resolution.
using UtcTime = std::chrono::sys_time<std::chrono::nanoseconds>;

}  // namespace mirvak
