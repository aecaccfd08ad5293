/*
 * Runs a callable on a POSIX thread and joins it, since the stack size has to be in the attributes
 * before the thread is created.
 */
#include "platform/stack_thread.h"

#include <pthread.h>

#include <cstring>

namespace mirvak {

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
  // std::thread cannot choose its stack size.
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0) {
    return AppError::other(std::strerror(error));
  }
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  if (error == 0) {
    // The thread gets only the address of `body`, which stays valid because this function does not
    // return before the join.
    error = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
          (*static_cast<const std::function<void()>*>(data))();
          return nullptr;
        },
        const_cast<std::function<void()>*>(&body));
  }
  pthread_attr_destroy(&attributes);
  if (error != 0) return AppError::other(std::strerror(error));
  pthread_join(thread, nullptr);
  return ok();
}

}  // namespace mirvak
