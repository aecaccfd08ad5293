#include "platform/crash_dumps.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirvak {
namespace {

// In a child process: neither setting can be taken back by an unprivileged process.
TEST(CrashDumps, TheCoreSizeLimitDropsToZeroBothWaysAndTheProcessIsNoLongerDumpable) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    forbid_crash_dumps();
    int faults = 0;
    rlimit core{};
    if (getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0 || core.rlim_max != 0) faults |= 1;
    if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) faults |= 2;
    _exit(faults);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a core size limit above 0, 2: still dumpable";
}

}  // namespace
}  // namespace mirvak
