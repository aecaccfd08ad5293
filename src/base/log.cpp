#include "base/log.h"

#include <cstdio>

namespace mirvak {

void log_warning(std::string_view message) {
  // One call per line, so lines of different threads do not interleave.
  std::fprintf(stderr, "[WARN] %.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace mirvak
