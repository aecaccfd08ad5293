#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include "base/result.h"

namespace mirvak {

// Runs long commands off the event loop, each on a worker thread of its own so that a task
// waiting for the network or a dialog never holds up another. The destructor waits for every
// running task.
class TaskRuntime {
 public:
  // Runs `body` on a new thread of its own, not waited for; throws (std::system_error,
  // std::bad_alloc) when no thread can be started.
  using ThreadStarter = std::function<void(std::function<void()> body)>;
  static void start_detached_thread(std::function<void()> body);

  explicit TaskRuntime(ThreadStarter start_thread = start_detached_thread)
      : start_thread_(std::move(start_thread)) {}
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;
  ~TaskRuntime();

  // Starts `task`; the handle is not kept. An exception leaving the task is swallowed here
  // (the task answers its own call before that). Other holding the system's text when no
  // thread can be started: `task` is then dropped without running.
  Result<void> spawn(std::function<void()> task);

  // Blocks until no task of this runtime is running.
  void wait_until_idle();

 private:
  ThreadStarter start_thread_;
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;  // guarded by mutex_
};

}  // namespace mirvak
