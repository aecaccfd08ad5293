#pragma once

#include <filesystem>

#include "base/result.h"

namespace mirvak {

// The file of the running program; Io with the system's text when it cannot be named.
Result<std::filesystem::path> own_program_file();

// Starts the running program again as a new process, with the arguments and the environment
// this one was started with. The new process runs beside this one, which goes on: ending it is
// the caller's. Io with the system's text when no process was started.
Result<void> start_own_program_again();

}  // namespace mirvak
