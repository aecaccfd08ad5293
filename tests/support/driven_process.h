#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace mirvak::testing {

// A program of ours started for a test, with its standard input and output as pipes (the
// shell's test-only automation channel) and its standard error kept in a file.
// Every wait has a generous limit so a hang fails the test instead of blocking CI.
class DrivenProcess {
 public:
  struct Options {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    // Added to (or replacing in) the test's own environment.
    std::map<std::string, std::string> environment;
    std::filesystem::path stderr_file;
  };

  // Starts the program; throws std::runtime_error when it cannot be started.
  explicit DrivenProcess(const Options& options);
  DrivenProcess(const DrivenProcess&) = delete;
  DrivenProcess& operator=(const DrivenProcess&) = delete;
  // Closes standard input and waits for the process.
  ~DrivenProcess();

  pid_t pid() const { return pid_; }

  // The next line the program writes, parsed; nullopt at the end of its output.
  std::optional<Json> read_message();
  // Waits for {"event":"ready"}; false when the output ends first.
  bool wait_ready();
  // Runs `script` (the body of an async function) in the page: {"value": ...} or {"error": ...}.
  Json evaluate(const std::string& script);
  // Starts `script` in the page without waiting for its answer (for a script that ends the
  // program). False when the program's input is closed.
  bool start_script(const std::string& script);
  // Answers the open (or next) file dialog: {"accept": [paths]} or {"cancel": true}. The
  // value is the dialog's title.
  Json answer_dialog(const Json& answer);
  // Asks for a new size of the window (its inside); the answer as evaluate's.
  Json resize(int width, int height);
  // Presses and releases the keyboard's key `name` (a GDK key name such as "Tab"), with Shift
  // held when `shift`, as the display delivers a person's key press; the answer as evaluate's.
  Json press_key(const std::string& name, bool shift);
  // Writes the visible page to `path` as PNG; the answer as evaluate's.
  Json snapshot(const std::filesystem::path& path);

  // Closes standard input (which ends an automated shell) and waits: the exit status, or -1
  // when the process ended through a signal.
  int finish();
  // Waits for the process without closing its input.
  int wait_exit();

  std::string stderr_text() const;

 private:
  Json request(Json message);
  bool send(Json& message);

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffered_;
  int next_id_ = 1;
  std::optional<int> status_;
  std::filesystem::path stderr_file_;
};

// Runs a program to its end with no input: its exit status (-1 after a signal).
int run_to_end(const DrivenProcess::Options& options);

}  // namespace mirvak::testing
