/*
 * Reads the system's UTC clock in nanoseconds, through one instance shared by the process.
 */
#include "platform/clock.h"

namespace mirvak {

UtcTime SystemClock::now() const {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

}  // namespace mirvak
