#include "platform/openmp_waits.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

extern char** environ;

namespace mirvak {

Result<void> wait_passively_in_openmp(char** argv) {
  if (getenv("OMP_WAIT_POLICY") != nullptr || getenv("GOMP_SPINCOUNT") != nullptr) return ok();
  static char passive[] = "OMP_WAIT_POLICY=PASSIVE";
  std::vector<char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
  environment.push_back(passive);
  environment.push_back(nullptr);
  execve("/proc/self/exe", argv, environment.data());
  return app_error_from_io(std::error_code(errno, std::system_category()));
}

}  // namespace mirvak
