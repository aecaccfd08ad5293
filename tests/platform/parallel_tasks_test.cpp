/*
 * Checks that each task index runs exactly once, with fewer or more tasks than threads, and that
 * at least one processor is counted.
 */
#include "platform/parallel_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/processor_count.h"

namespace mirvak {
namespace {

TEST(ParallelTasks, RunsEveryTaskExactlyOnce) {
  struct Case {
    std::size_t count;
    std::size_t threads;
  };
  // Zero tasks must run nothing, while zero threads must still run all 100.
  for (const Case c :
       {Case{0, 4}, Case{1, 4}, Case{100, 1}, Case{100, 0}, Case{1000, 8}, Case{3, 16}}) {
    std::vector<std::atomic<int>> runs(c.count);
    run_tasks_in_parallel(c.count, c.threads, [&](std::size_t task) { ++runs[task]; });
    for (std::size_t task = 0; task < c.count; ++task) {
      EXPECT_EQ(runs[task].load(), 1) << c.count << " tasks on " << c.threads << ", task " << task;
    }
  }
}

TEST(ProcessorCount, IsAtLeastOne) { EXPECT_GE(usable_processor_count(), 1u); }

}  // namespace
}  // namespace mirvak
