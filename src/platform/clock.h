#pragma once

#include "base/utc_time.h"

namespace mirvak {

// The UTC clock. Code asks an injected Clock so that tests can fix time. Safe from any thread.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual UtcTime now() const = 0;
};

// The system's UTC clock.
class SystemClock final : public Clock {
 public:
  UtcTime now() const override;
};

// The process's system clock, for production wiring.
Clock& system_clock();

}  // namespace mirvak
