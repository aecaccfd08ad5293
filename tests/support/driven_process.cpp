/*
 * Starts a program with pipes on its standard input and output and exchanges JSON messages with
 * it, one per line. send() numbers each request, and request() reads on until the answer with that
 * number comes, dropping the other messages it meets. For this reason wait_ready() belongs before
 * the first request, which could otherwise swallow the ready event. finish() closes the input and
 * then waits for the process, whose standard error is searched for a leak report once it has
 * ended.
 */
#include "support/driven_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/file_text.h"

extern char** environ;

namespace mirvak::testing {
namespace {

// Generous: only a hung program ever reaches it.
constexpr int kWaitLimitMs = 120'000;

// Entries are gathered by name first, so an override replaces the inherited value instead of
// adding a second entry with the same name.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& overrides) {
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : overrides) merged[name] = value;
  // The libraries under our programs (GTK, WebKit...) keep no frame pointers, so only the slow
  // unwinder gives their leaks the whole stack that tests/lsan.supp matches.
  std::string& sanitizer = merged["ASAN_OPTIONS"];
  // Options are separated by colons, so an inherited "detect_leaks=1" becomes
  // "detect_leaks=1:fast_unwind_on_malloc=0".
  sanitizer += sanitizer.empty() ? "fast_unwind_on_malloc=0" : ":fast_unwind_on_malloc=0";
  std::vector<std::string> result;
  for (const auto& [name, value] : merged) result.push_back(name + "=" + value);
  return result;
}

// The result points into `texts`, which must stay alive and unchanged while it is used. The
// closing null marks the end of the list for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// A program of ours that leaked fails the test that started it, whatever its status says.
void fail_on_leak_report(const std::filesystem::path& stderr_file) {
  if (stderr_file.empty()) return;
  const std::string text = read_file_text(stderr_file);
  if (text.find("ERROR: LeakSanitizer") != std::string::npos) {
    ADD_FAILURE() << stderr_file.filename() << " reports a leak:\n" << text;
  }
}

int status_of(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

// A wait interrupted by a signal is taken up again. Another error, such as a child already waited
// for, gives -1, the same value as an end through a signal.
int wait_for(pid_t pid) {
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status_of(raw);
}

// A negative descriptor stands for /dev/null. The copies made by dup2 stay open in the new
// program, unlike the O_CLOEXEC originals they come from.
pid_t spawn(const DrivenProcess::Options& options, int stdin_fd, int stdout_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdin_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (stdout_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (!options.stderr_file.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.stderr_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  std::vector<std::string> arguments{options.program.string()};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  auto argv = pointers(arguments);
  auto environment = environment_with(options.environment);
  auto envp = pointers(environment);
  pid_t pid = -1;
  const int error =
      ::posix_spawn(&pid, options.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly, so the text is made from `error` and not from
  // errno.
  if (error != 0) {
    throw std::runtime_error("cannot start " + options.program.string() + ": " +
                             std::strerror(error));
  }
  return pid;
}

}  // namespace

DrivenProcess::DrivenProcess(const Options& options) : stderr_file_(options.stderr_file) {
  // A program that ended must fail the test through its answers, not kill it by SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  int to_child[2];
  int from_child[2];
  // Without O_CLOEXEC the child would inherit its own copy of to_child[1], and closing input_ in
  // finish() would not bring it to the end of its input.
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  try {
    pid_ = spawn(options, to_child[0], from_child[1]);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the four pipe ends
    // are closed here.
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) ::close(fd);
    throw;
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  input_ = to_child[1];
  output_ = from_child[0];
}

DrivenProcess::~DrivenProcess() {
  finish();
  if (output_ >= 0) ::close(output_);
}

// One read can bring part of a line or several lines, so the bytes gather in buffered_ and whole
// lines are handed out before the pipe is read again. After `{"id":1}\n{"id` the first object is
// returned and `{"id` waits for the rest.
std::optional<Json> DrivenProcess::read_message() {
  for (;;) {
    const auto end = buffered_.find('\n');
    if (end != std::string::npos) {
      const std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      // The false turns off exceptions: a line that is not JSON gives a discarded value, which is
      // why the callers ask is_object() first.
      return Json::parse(line, nullptr, false);
    }
    if (output_ < 0) return std::nullopt;
    pollfd ready{output_, POLLIN, 0};
    // The limit applies to each wait, so it starts anew after every chunk. Running into it gives
    // nullopt, just as the end of the output does.
    const int polled = ::poll(&ready, 1, kWaitLimitMs);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t got = ::read(output_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ::close(output_);
      // The next round finds no newline and returns nullopt, as do later calls. A last piece
      // without a newline is not handed out.
      output_ = -1;
      continue;
    }
    buffered_.append(chunk, static_cast<std::size_t>(got));
  }
}

bool DrivenProcess::wait_ready() {
  while (auto message = read_message()) {
    if (message->is_object() && message->value("event", "") == "ready") return true;
  }
  return false;
}

// Takes the message by reference so that request() can read back the number added here.
bool DrivenProcess::send(Json& message) {
  message["id"] = next_id_++;
  const std::string line = message.dump() + "\n";
  return input_ >= 0 &&
         ::write(input_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

bool DrivenProcess::start_script(const std::string& script) {
  // The answer's number is not kept. If this script was sent as 3 and the next request as 4, that
  // request reads answer 3, finds no match and goes on to 4.
  Json message{{"script", script}};
  return send(message);
}

Json DrivenProcess::request(Json message) {
  if (!send(message)) return Json{{"error", "the program's input is closed"}};
  const Json id = message["id"];
  while (auto answer = read_message()) {
    if (answer->is_object() && answer->value("id", Json()) == id) return *answer;
  }
  return Json{{"error", "the program ended without answering"}};
}

Json DrivenProcess::evaluate(const std::string& script) {
  return request(Json{{"script", script}});
}

Json DrivenProcess::answer_dialog(const Json& answer) { return request(Json{{"dialog", answer}}); }

Json DrivenProcess::resize(int width, int height) {
  return request(Json{{"resize", {{"width", width}, {"height", height}}}});
}

Json DrivenProcess::press_key(const std::string& name, bool shift) {
  return request(Json{{"key", {{"name", name}, {"shift", shift}}}});
}

Json DrivenProcess::snapshot(const std::filesystem::path& path) {
  return request(Json{{"snapshot", path.string()}});
}

int DrivenProcess::finish() {
  if (input_ >= 0) {
    ::close(input_);
    // The -1 lets finish() be called again, as the destructor does after a test's own call, and
    // makes later sends return false.
    input_ = -1;
  }
  return wait_exit();
}

int DrivenProcess::wait_exit() {
  // A process can be waited for only once, so the first status is kept for later calls. The leak
  // check also runs just that once.
  if (!status_) {
    status_ = wait_for(pid_);
    fail_on_leak_report(stderr_file_);
  }
  return *status_;
}

std::string DrivenProcess::stderr_text() const { return read_file_text(stderr_file_); }

int run_to_end(const DrivenProcess::Options& options) {
  // The two -1 values connect input and output to /dev/null, so the program reads an immediate end
  // of input and its output is discarded.
  const int status = wait_for(spawn(options, -1, -1));
  fail_on_leak_report(options.stderr_file);
  return status;
}

}  // namespace mirvak::testing
