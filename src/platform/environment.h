#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// The bytes of the process environment variable `name`, or an empty optional when it is not
// set. Not safe while another thread writes the environment; nothing of ours writes it, since
// the toolkit's and the libraries' threads read it from the start.
std::optional<std::string> environment_variable(const std::string& name);

}  // namespace mirvak
