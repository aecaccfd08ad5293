#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// Sets the process environment variable `name` to `value`. Not safe while another thread
// reads or writes the environment: call it during start-up.
void set_environment_variable(const std::string& name, const std::string& value);

// The bytes of the process environment variable `name`, or an empty optional when it is not
// set. Not safe while another thread writes the environment.
std::optional<std::string> environment_variable(const std::string& name);

}  // namespace mirvak
