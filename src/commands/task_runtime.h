#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace mirvak {

// Runs long commands off the event loop, each on a worker thread of its own so that a task
// waiting for the network or a dialog never holds up another. The destructor waits for every
// running task.
class TaskRuntime {
 public:
  TaskRuntime() = default;
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;
  ~TaskRuntime();

  // Starts `task`; the handle is not kept. An exception leaving the task is swallowed here
  // (the task answers its own call before that).
  void spawn(std::function<void()> task);

  // Blocks until no task of this runtime is running.
  void wait_until_idle();

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;  // guarded by mutex_
};

}  // namespace mirvak
