#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mirvak::testing {

struct ProgramRun {
  int exit_code = -1;  // -1 when the program could not be started or did not exit normally
  std::string out;     // its standard output
  std::string err;     // its standard error
};

// Runs a program (found on PATH) with exactly these arguments, no shell, and waits for it.
// Output goes through files in `scratch_dir`, so a large output cannot block the program.
ProgramRun run_program(const std::vector<std::string>& arguments,
                       const std::filesystem::path& scratch_dir);

}  // namespace mirvak::testing
