#pragma once

#include <string>
#include <string_view>

namespace mirvak {

// Sets the process environment variable `name` to `value`. Not safe while another thread
// reads or writes the environment: call it during start-up.
void set_environment_variable(const std::string& name, const std::string& value);

}  // namespace mirvak
