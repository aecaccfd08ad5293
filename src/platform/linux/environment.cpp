#include "platform/environment.h"

#include <stdlib.h>

namespace mirvak {

void set_environment_variable(const std::string& name, const std::string& value) {
  // setenv fails only for an invalid name or without memory; start-up goes on either way.
  setenv(name.c_str(), value.c_str(), 1);
}

std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace mirvak
