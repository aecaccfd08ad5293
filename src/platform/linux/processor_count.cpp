/*
 * Counts the processors in the calling thread's affinity mask, falls back to the hardware's count,
 * and returns at least one.
 */
#include "platform/processor_count.h"

#include <sched.h>

#include <thread>

namespace mirvak {

std::size_t usable_processor_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

}  // namespace mirvak
