/*
 * Checks that run_on_thread_with_stack runs its body on a second thread with at least the
 * requested stack and waits for it, or returns an error without running it.
 */
#include "platform/stack_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

namespace mirvak {
namespace {

TEST(StackThread, RunsTheBodyOnAnotherThreadWithTheStackAskedForAndJoinsIt) {
  constexpr std::size_t kEightMiB = 8 * 1024 * 1024;
  std::size_t stack_bytes = 0;
  std::thread::id body_thread;
  auto ran = run_on_thread_with_stack(kEightMiB, [&] {
    body_thread = std::this_thread::get_id();
    pthread_attr_t attributes;
    // A failed ASSERT leaves only the lambda; stack_bytes then stays 0 and the size check below
    // fails too.
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &stack_bytes);
    pthread_attr_destroy(&attributes);
  });
  ASSERT_TRUE(ran.has_value());
  // Joined: the body's writes are there when the call returns.
  EXPECT_NE(body_thread, std::thread::id());
  EXPECT_NE(body_thread, std::this_thread::get_id());
  // At least, not exactly: the system may round a stack size up.
  EXPECT_GE(stack_bytes, kEightMiB);
}

TEST(StackThread, AStackTooSmallForAnyThreadIsRefusedAndTheBodyDoesNotRun) {
  bool ran_body = false;
  // One byte is below the platform's minimum stack, which pthreads refuses with EINVAL, hence the
  // text below.
  auto ran = run_on_thread_with_stack(1, [&] { ran_body = true; });
  ASSERT_FALSE(ran.has_value());
  EXPECT_EQ(ran.error().text(), "Invalid argument");
  EXPECT_FALSE(ran_body);
}

}  // namespace
}  // namespace mirvak
