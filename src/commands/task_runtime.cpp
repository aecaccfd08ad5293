#include "commands/task_runtime.h"

#include <exception>
#include <string>
#include <thread>

namespace mirvak {

void TaskRuntime::start_detached_thread(std::function<void()> body) {
  std::thread(std::move(body)).detach();
}

TaskRuntime::~TaskRuntime() { wait_until_idle(); }

void TaskRuntime::wait_until_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

Result<void> TaskRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  try {
    start_thread_([this, task = std::move(task)] {
      try {
        task();
      } catch (...) {
        // The dispatcher answers the call before an exception can get here.
      }
      std::unique_lock lock(mutex_);
      --running_;
      // Notifies only after this thread stops touching the runtime, so the destructor may run.
      std::notify_all_at_thread_exit(idle_, std::move(lock));
    });
  } catch (const std::exception& failure) {
    // Out of threads or memory: the task never runs, and a waiter must not wait for it.
    {
      std::lock_guard lock(mutex_);
      --running_;
    }
    idle_.notify_all();
    return AppError::other(std::string("işlem başlatılamadı: ") + failure.what());
  }
  return ok();
}

}  // namespace mirvak
