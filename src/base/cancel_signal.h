#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace mirvak {

// A notify-one cancellation signal, shared by the operation that made it and the slot in
// AppState (hold it in a std::shared_ptr). Signalling wakes the one waiter or, when nobody
// waits yet, lets the next wait end at once. Safe from any thread.
class CancelSignal {
 public:
  void signal() {
    {
      std::lock_guard lock(mutex_);
      permit_ = true;
    }
    condition_.notify_one();
  }

  // Waits until signalled, at most `timeout`; true when the signal came (and consumes it).
  bool wait_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!condition_.wait_for(lock, timeout, [this] { return permit_; })) return false;
    permit_ = false;
    return true;
  }

  // Whether a signal is waiting to be taken; does not consume it.
  bool is_signalled() {
    std::lock_guard lock(mutex_);
    return permit_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool permit_ = false;  // guarded by mutex_
};

}  // namespace mirvak
