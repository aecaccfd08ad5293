#pragma once

#include <chrono>

#include "base/utc_time.h"

namespace mirvak {

// A reading of the monotonic clock, for time limits and durations.
using SteadyTime = std::chrono::steady_clock::time_point;

// The UTC clock, and the monotonic clock of time limits beside it. Code asks an injected Clock
// so that tests can fix time or move it. Safe from any thread.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual UtcTime now() const = 0;
  // Never goes back, whatever is done to the system's clock; the system's monotonic clock
  // unless a test clock moves it.
  virtual SteadyTime steady_now() const { return std::chrono::steady_clock::now(); }
};

// The system's UTC clock.
class SystemClock final : public Clock {
 public:
  UtcTime now() const override;
};

// The process's system clock, for production wiring.
Clock& system_clock();

}  // namespace mirvak
