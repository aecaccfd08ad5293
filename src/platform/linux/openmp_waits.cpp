#include "platform/openmp_waits.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <system_error>

extern char** environ;

namespace mirvak {
namespace {

char kPassive[] = "OMP_WAIT_POLICY=PASSIVE";

bool starts_with(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (*text != *prefix) return false;
  }
  return true;
}

bool waits_chosen(char** environment) {
  for (char** entry = environment; *entry != nullptr; ++entry) {
    if (starts_with(*entry, "OMP_WAIT_POLICY=") || starts_with(*entry, "GOMP_SPINCOUNT=")) {
      return true;
    }
  }
  return false;
}

// Starts the program again with `environment` and OMP_WAIT_POLICY=PASSIVE; returns only when
// that fails, errno set. Uses only what the loader hands over, a static table and execve, so it
// also runs before the C library is set up.
void start_again_waiting_passively(char** argv, char** environment) {
  constexpr std::size_t kMostEntries = 4096;
  static char* passive_environment[kMostEntries];
  std::size_t count = 0;
  for (; environment[count] != nullptr; ++count) {
    if (count + 2 >= kMostEntries) {
      errno = E2BIG;
      return;
    }
    passive_environment[count] = environment[count];
  }
  passive_environment[count] = kPassive;
  passive_environment[count + 1] = nullptr;
  execve("/proc/self/exe", argv, passive_environment);
}

// Run from the program's .preinit_array: after the loader has mapped the libraries and before
// any of their constructors (OpenMP's among them, and the costly ones of the toolkit), so the
// second start costs little. On failure main's call below tries again and reports.
void restart_before_the_libraries(int, char** argv, char** environment) {
  if (!waits_chosen(environment)) start_again_waiting_passively(argv, environment);
}

[[gnu::section(".preinit_array"),
  gnu::used]] void (*const kRestartBeforeTheLibraries)(int, char**,
                                                       char**) = restart_before_the_libraries;

}  // namespace

Result<void> wait_passively_in_openmp(char** argv) {
  if (waits_chosen(environ)) return ok();
  start_again_waiting_passively(argv, environ);
  return app_error_from_io(std::error_code(errno, std::system_category()));
}

}  // namespace mirvak
