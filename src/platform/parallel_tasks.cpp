/*
 * Spreads indexed tasks over the calling thread and its helpers through one shared atomic counter,
 * so a thread that finishes early takes the next index.
 */
#include "platform/parallel_tasks.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace mirvak {

void run_tasks_in_parallel(std::size_t count, std::size_t threads,
                           const std::function<void(std::size_t)>& body) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t task = next++; task < count; task = next++) body(task);
  };
  std::vector<std::thread> helpers;
  const std::size_t wanted = std::min(threads, count);
  // The test keeps `wanted - 1` from wrapping at zero. With 3 tasks and 8 threads, `wanted` is 3
  // and two helpers start.
  if (wanted > 1) helpers.reserve(wanted - 1);
  for (std::size_t i = 1; i < wanted; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads now: the ones running do the rest
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace mirvak
