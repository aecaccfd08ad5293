/*
 * Starts a program with its output sent to two files of fixed names, waits for it and reads the
 * files back, so runs that overlap need separate scratch folders.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "support/file_text.h"

extern char** environ;

namespace mirvak::testing {
ProgramRun run_program(const std::vector<std::string>& arguments,
                       const std::filesystem::path& scratch_dir) {
  ProgramRun run;
  const auto out_path = scratch_dir / "program.out";
  const auto err_path = scratch_dir / "program.err";
  std::vector<char*> argv;
  // The pointers lead into the caller's strings, which outlive the call. The list must hold at
  // least the program's name, since argv[0] is what gets looked up on PATH.
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Returning here leaves exit_code at -1 and skips the output files, which could still hold an
  // earlier run's text.
  if (spawned != 0) {
    run.err = "could not start " + arguments[0];
    return run;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  run.out = read_file_text(out_path);
  run.err = read_file_text(err_path);
  return run;
}

}  // namespace mirvak::testing
