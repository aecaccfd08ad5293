#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "commands/app_handle.h"

namespace mirvak::testing {

// Dialogs that answer from queues the test fills (an empty queue answers "cancelled") and
// record what they were asked. While a dialog is shown, `while_shown` runs (when set), standing
// for what the user does meanwhile.
class ScriptedDialogs final : public Dialogs {
 public:
  struct Shown {
    std::string title;
    std::string suggested_name;  // empty for the open dialog
    FileFilter filter;
    bool allow_multiple = false;  // false for the save dialog
  };

  std::vector<std::filesystem::path> pick_files(const std::string& title, const FileFilter& filter,
                                                bool allow_multiple) override {
    std::vector<std::filesystem::path> answer;
    {
      std::lock_guard lock(mutex_);
      shown_.push_back({title, "", filter, allow_multiple});
      if (!open_answers.empty()) {
        answer = std::move(open_answers.front());
        open_answers.pop_front();
      }
    }
    if (while_shown) while_shown();
    return answer;
  }
  std::optional<std::filesystem::path> pick_save_path(const std::string& title,
                                                      const std::string& suggested_name,
                                                      const FileFilter& filter) override {
    std::optional<std::filesystem::path> answer;
    {
      std::lock_guard lock(mutex_);
      shown_.push_back({title, suggested_name, filter, false});
      if (!save_answers.empty()) {
        answer = std::move(save_answers.front());
        save_answers.pop_front();
      }
    }
    if (while_shown) while_shown();
    return answer;
  }

  // Every dialog shown so far, in order.
  std::vector<Shown> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  void forget_shown() {
    std::lock_guard lock(mutex_);
    shown_.clear();
  }

  // Filled before the call that shows the dialog.
  std::deque<std::vector<std::filesystem::path>> open_answers;
  std::deque<std::optional<std::filesystem::path>> save_answers;
  std::function<void()> while_shown;

 private:
  std::mutex mutex_;
  std::vector<Shown> shown_;  // guarded by mutex_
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
