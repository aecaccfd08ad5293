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
    // The resolved JSON text, or the rejection's message as a JSON string.
    std::string json;
    std::thread::id thread;
    // The rejection's kind as the page knows it ("vaultLocked"); empty when resolved.
    std::string kind;
  };

  void resolve(std::string json_text) override { record(true, std::move(json_text), {}); }
  void reject(const AppError& error) override {
    record(false, app_error_to_json(error), std::string(app_error_kind_name(error)));
  }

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
  void record(bool resolved, std::string json, std::string kind) {
    {
      std::lock_guard lock(mutex_);
      if (count_++ == 0) {
        first_ = Answer{resolved, std::move(json), std::this_thread::get_id(), std::move(kind)};
      }
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;                // guarded by mutex_
  std::optional<Answer> first_;  // guarded by mutex_
};

}  // namespace mirvak::testing
