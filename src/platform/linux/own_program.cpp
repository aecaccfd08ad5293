/*
 * Starts a second copy of the running program with the same arguments and environment. The
 * executable's path comes from the kernel's link and the arguments from its record of the command
 * line. The path picks the file to run, so the first argument is passed on without being used to
 * find it.
 */
#include "platform/own_program.h"

#include <spawn.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace mirvak {
namespace {

// The arguments the process was started with, as the kernel keeps them: each ends with a zero.
std::vector<std::string> own_arguments() {
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(cmdline)),
                         std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\0', start);
    // For "a", zero, "b", zero this gives "a" and "b" with no empty third entry; two zeros in a
    // row keep an empty argument.
    arguments.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

}  // namespace

Result<std::filesystem::path> own_program_file() {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return app_error_from_io(error);
  return executable;
}

Result<void> start_own_program_again() {
  auto executable = own_program_file();
  if (!executable) return executable.error();
  std::vector<std::string> arguments = own_arguments();
  if (arguments.empty()) arguments.push_back(executable->string());
  std::vector<char*> argv;
  // These pointers lead into the strings of arguments, which must stay unchanged until the spawn
  // returns.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failure =
      ::posix_spawn(&pid, executable->c_str(), nullptr, nullptr, argv.data(), environ);
  if (failure != 0) return app_error_from_errno(failure);
  return ok();
}

}  // namespace mirvak
