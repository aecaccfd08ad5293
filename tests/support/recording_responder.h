#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "commands/dispatch.h"

namespace mirvak::testing {

// Records the answers of one call, with the thread that gave them.
class RecordingResponder final : public Responder {
 public:
  struct Answer {
    bool resolved;
    std::string json;
    std::thread::id thread;
  };

  void resolve(std::string json_text) override { record(true, std::move(json_text)); }
  void reject(std::string json_value) override { record(false, std::move(json_value)); }

  // Waits for the first answer (a generous limit, so a hang fails instead of blocking CI).
  std::optional<Answer> wait() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(60), [this] { return count_ > 0; });
    return first_;
  }
  int count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  void record(bool resolved, std::string json) {
    {
      std::lock_guard lock(mutex_);
      if (count_++ == 0) first_ = Answer{resolved, std::move(json), std::this_thread::get_id()};
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;               // guarded by mutex_
  std::optional<Answer> first_;  // guarded by mutex_
};

}  // namespace mirvak::testing
