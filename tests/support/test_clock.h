#pragma once

#include <mutex>

#include "platform/clock.h"

namespace mirvak::testing {

// The monotonic reading of a test clock: the UTC time it shows, so that both move together.
inline SteadyTime steady_reading(UtcTime time) {
  return SteadyTime(std::chrono::duration_cast<SteadyTime::duration>(time.time_since_epoch()));
}

// A clock that stands still until a test moves it.
class TestClock final : public Clock {
 public:
  explicit TestClock(UtcTime start = UtcTime(std::chrono::seconds(1'700'000'000))) : now_(start) {}
  UtcTime now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  SteadyTime steady_now() const override { return steady_reading(now()); }
  void set(UtcTime time) {
    std::lock_guard lock(mutex_);
    now_ = time;
  }
  void advance(std::chrono::nanoseconds by) {
    std::lock_guard lock(mutex_);
    now_ += by;
  }

 private:
  mutable std::mutex mutex_;
  UtcTime now_;  // guarded by mutex_
};

// A clock that moves forward by `step` each time it is read: code that waits in slices sees
// time pass at the pace of its own progress, with no sleeping in the test.
class SteppingClock final : public Clock {
 public:
  explicit SteppingClock(std::chrono::nanoseconds step,
                         UtcTime start = UtcTime(std::chrono::seconds(1'700'000'000)))
      : step_(step), now_(start) {}
  UtcTime now() const override {
    std::lock_guard lock(mutex_);
    now_ += step_;
    return now_;
  }
  SteadyTime steady_now() const override { return steady_reading(now()); }

 private:
  const std::chrono::nanoseconds step_;
  mutable std::mutex mutex_;
  mutable UtcTime now_;  // guarded by mutex_
};

}  // namespace mirvak::testing
