#include "commands/task_runtime.h"

#include <thread>

namespace mirvak {

TaskRuntime::~TaskRuntime() { wait_until_idle(); }

void TaskRuntime::wait_until_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

void TaskRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  std::thread([this, task = std::move(task)] {
    try {
      task();
    } catch (...) {
      // The dispatcher answers the call before an exception can get here.
    }
    std::unique_lock lock(mutex_);
    --running_;
    // Notifies only after this thread stops touching the runtime, so the destructor may run.
    std::notify_all_at_thread_exit(idle_, std::move(lock));
  }).detach();
}

}  // namespace mirvak
