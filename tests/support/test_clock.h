#pragma once

#include <mutex>

#include "platform/clock.h"

namespace mirvak::testing {

// A clock that stands still until a test moves it.
class TestClock final : public Clock {
 public:
  explicit TestClock(UtcTime start = UtcTime(std::chrono::seconds(1'700'000'000))) : now_(start) {}
  UtcTime now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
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

}  // namespace mirvak::testing
