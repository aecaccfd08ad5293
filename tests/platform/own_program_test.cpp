/*
 * Checks that the program can name its own file and start itself again. The second test puts the
 * number of a pipe's write end into the environment; in the new process the initialiser of
 * kStartedAgain finds it, reports through the pipe and exits before main. The parent reads to the
 * pipe's end, then reaps the child and compares command lines.
 */
#include "platform/own_program.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace mirvak {
namespace {

constexpr char kReportTo[] = "MIRVAK_TEST_STARTED_AGAIN_FD";

std::string own_command_line() {
  // Arguments here are separated by NUL bytes, which the iterators keep, so comparing the text
  // also compares where arguments end.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The process started again by the test below reports its process id and arguments through
// the pipe it inherited and ends before any test runs.
const bool kStartedAgain = [] {
  const char* fd = std::getenv(kReportTo);
  if (fd == nullptr) return false;
  const std::string report = std::to_string(::getpid()) + "\n" + own_command_line();
  const ssize_t written = ::write(std::atoi(fd), report.data(), report.size());
  ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
}();

TEST(OwnProgram, NamesTheRunningProgramsFile) {
  auto file = own_program_file();
  ASSERT_TRUE(file) << app_error_message(file.error());
  EXPECT_TRUE(file->is_absolute());
  EXPECT_EQ(file->filename(), "tests_platform");
}

TEST(OwnProgram, StartsAgainWithTheSameArgumentsAndEnvironment) {
  ASSERT_FALSE(kStartedAgain);
  int pipe_ends[2];
  // Made without close-on-exec, since the write end must stay open in the started program.
  ASSERT_EQ(::pipe(pipe_ends), 0);
  // The variable reaches the new process only through the inherited environment.
  ::setenv(kReportTo, std::to_string(pipe_ends[1]).c_str(), 1);
  auto started = start_own_program_again();
  ::unsetenv(kReportTo);
  ::close(pipe_ends[1]);
  std::string report;
  char buffer[4096];
  // Reading ends when no write end is open, which is why the parent closed its own first.
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  ASSERT_TRUE(started) << app_error_message(started.error());

  const std::size_t line_end = report.find('\n');
  ASSERT_NE(line_end, std::string::npos) << report;
  const pid_t child = std::stoi(report.substr(0, line_end));
  int status = 0;
  // waitpid accepts a child of this process alone.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(report.substr(line_end + 1), own_command_line());
}

}  // namespace
}  // namespace mirvak
