#pragma once

#include <string_view>

namespace mirvak {

// Writes one warning line to the standard error stream. Safe from any thread. Callers never
// pass a secret: messages are built from AppError texts and our own words only.
void log_warning(std::string_view message);

}  // namespace mirvak
