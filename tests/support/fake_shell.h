#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "commands/app_handle.h"

namespace mirvak::testing {

// Dialogs that answer from queues the test fills; an empty queue answers "cancelled".
class ScriptedDialogs final : public Dialogs {
 public:
  std::vector<std::filesystem::path> pick_files(const std::string&, const FileFilter&,
                                                bool) override {
    std::lock_guard lock(mutex_);
    if (open_answers.empty()) return {};
    auto answer = std::move(open_answers.front());
    open_answers.pop_front();
    ++shown;
    return answer;
  }
  std::optional<std::filesystem::path> pick_save_path(const std::string&, const std::string&,
                                                      const FileFilter&) override {
    std::lock_guard lock(mutex_);
    ++shown;
    if (save_answers.empty()) return std::nullopt;
    auto answer = std::move(save_answers.front());
    save_answers.pop_front();
    return answer;
  }

  std::deque<std::vector<std::filesystem::path>> open_answers;
  std::deque<std::optional<std::filesystem::path>> save_answers;
  int shown = 0;

 private:
  std::mutex mutex_;
};

// An opener that records what it was asked to open; fails with `failure` when set.
class RecordingOpener final : public Opener {
 public:
  Result<void> open_url(const std::string& url) override { return record(url); }
  Result<void> reveal_path(const std::filesystem::path& path) override {
    return record(path.string());
  }

  std::vector<std::string> opened;
  std::optional<std::string> failure;

 private:
  Result<void> record(std::string what) {
    std::lock_guard lock(mutex_);
    if (failure) return AppError::other(*failure);
    opened.push_back(std::move(what));
    return ok();
  }
  std::mutex mutex_;
};

// Events kept in the order they were emitted.
class RecordingEvents final : public EventEmitter {
 public:
  void emit(std::string_view event, const Json& payload) override {
    {
      std::lock_guard lock(mutex_);
      events.emplace_back(std::string(event), payload);
    }
    emitted_.notify_all();
  }
  std::vector<std::pair<std::string, Json>> snapshot() {
    std::lock_guard lock(mutex_);
    return events;
  }
  // Waits (60 s at most) until `count` events were emitted; false when they were not.
  bool wait_for_count(std::size_t count) {
    std::unique_lock lock(mutex_);
    return emitted_.wait_for(lock, std::chrono::seconds(60),
                             [&] { return events.size() >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable emitted_;
  std::vector<std::pair<std::string, Json>> events;
};

// The three shell services bundled as the handle commands receive.
struct FakeShell {
  ScriptedDialogs dialogs;
  RecordingOpener opener;
  RecordingEvents events;
  AppHandle handle() { return AppHandle{dialogs, opener, events}; }
};

}  // namespace mirvak::testing
