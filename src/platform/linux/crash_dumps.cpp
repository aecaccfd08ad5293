/*
 * Turns off core dumps through the process's size limit and dumpable flag.
 */
#include "platform/crash_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace mirvak {

void forbid_crash_dumps() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace mirvak
