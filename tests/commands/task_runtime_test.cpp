/*
 * Checks that a task whose thread cannot be started is reported as an error, never runs and is not
 * counted as running. A start function given to TaskRuntime throws on the second of three spawns,
 * and the runtime must still go idle after the other two tasks end.
 */
#include "commands/task_runtime.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <new>
#include <string>
#include <system_error>

namespace mirvak {
namespace {

TEST(TaskRuntimeTest, ATaskNoThreadCanBeStartedForIsRefusedAndNotCounted) {
  struct Case {
    const char* label;
    void (*fail)();
    const char* message;
  };
  const Case cases[] = {
      {"the system's thread limit",
       [] { throw std::system_error(EAGAIN, std::generic_category()); },
       "işlem başlatılamadı: Resource temporarily unavailable"},
      {"no memory for the thread's state", [] { throw std::bad_alloc(); },
       "işlem başlatılamadı: std::bad_alloc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Counts starts whatever their outcome, not refusals: it reaches 2 at the second spawn and 3
    // at the last.
    int refusals = 0;
    TaskRuntime runtime([&](std::function<void()> body) {
      // The second start fails, the others start real threads.
      if (++refusals == 2) c.fail();
      TaskRuntime::start_detached_thread(std::move(body));
    });
    std::promise<void> ran_first;
    ASSERT_TRUE(runtime.spawn([&] { ran_first.set_value(); }).has_value());
    bool ran = false;
    const auto refused = runtime.spawn([&] { ran = true; });
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(app_error_message(refused.error()), c.message);
    EXPECT_EQ(refused.error().kind(), AppError::Kind::Other);
    std::promise<void> ran_third;
    ASSERT_TRUE(runtime.spawn([&] { ran_third.set_value(); }).has_value());

    // Counted right, the runtime goes idle once the two started tasks end.
    auto idle = std::async(std::launch::async, [&] { runtime.wait_until_idle(); });
    // The tasks refer to locals of this round, so they have to end before it does.
    ASSERT_EQ(idle.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    ran_first.get_future().get();
    ran_third.get_future().get();
    EXPECT_FALSE(ran);
  }
}

}  // namespace
}  // namespace mirvak
