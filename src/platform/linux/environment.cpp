/*
 * Copies a variable out of the environment; one set to nothing gives an empty string.
 */
#include "platform/environment.h"

#include <stdlib.h>

namespace mirvak {

std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace mirvak
