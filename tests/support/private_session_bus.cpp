/*
 * Starts a D-Bus daemon that listens in the object's own folder, can attach a gnome-keyring daemon
 * to it, and reruns the current executable with a changed environment. Each child starts through
 * spawn(), its standard streams wired to pipes or /dev/null, and wait_for() collects its exit
 * status. The constructor reads address_ from the bus daemon, and start_keyring() passes it on to
 * the keyring.
 */
#include "support/private_session_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace mirvak::testing {
namespace {

// The environment of a child: ours, with the entries of `overrides` replacing equal names.
std::vector<std::string> child_environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // Keeps the "=", so only whole names match: "HOME=/x" gives "HOME=", which an override
    // "HOMEPAGE=y" does not start with.
    const auto name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const auto& override_entry : overrides) replaced |= override_entry.starts_with(name);
    if (!replaced) result.emplace_back(text);
  }
  result.insert(result.end(), overrides.begin(), overrides.end());
  return result;
}

// The pointers lead into `texts`, which must stay alive and unchanged while they are used. The
// null at the end is the terminator that argv and envp need.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    // O_CLOEXEC keeps both ends out of the children. The duplicate made by adddup2 in spawn()
    // loses that flag, so a child holds just the end wired to its stream.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void close_write() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

// Starts `arguments[0]` (looked up in PATH) with the given standard streams; -1 means /dev/null.
pid_t spawn(std::vector<std::string> arguments, std::vector<std::string> environment, int input,
            int output, int error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int streams[3] = {input, output, error};
  for (int target = 0; target < 3; ++target) {
    if (streams[target] >= 0) {
      posix_spawn_file_actions_adddup2(&actions, streams[target], target);
    } else {
      posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_RDWR, 0);
    }
  }
  auto argv = pointers_to(arguments);
  auto envp = pointers_to(environment);
  pid_t pid = -1;
  // posix_spawnp returns the error number instead of setting errno, hence strerror(failed) below.
  const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(failed));
  }
  return pid;
}

std::string read_until_end(int fd) {
  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string read_line(int fd) {
  std::string line;
  char c;
  while (true) {
    // Reading single bytes leaves what follows the newline in the pipe. If the data ends first,
    // the line so far is returned, possibly empty, which the constructor takes as a failed start.
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == '\n') return line;
    line += c;
  }
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal has no exit code and gives -1, as does a failed waitpid.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

PrivateSessionBus::PrivateSessionBus() {
  const auto config = folder_.path() / "bus.conf";
  // The temporary stream is closed at the end of this statement, so the configuration is on disk
  // before the daemon starts.
  std::ofstream(config)
      << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)"
      << folder_.path().string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
  Pipe printed;
  // With --nofork the daemon stays the process whose pid is kept here, the one the destructor
  // signals and waits for.
  daemon_ =
      spawn({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=1"},
            child_environment({}), -1, printed.write, -1);
  // While our copy of the writing end is open, read_line() would block for ever if the daemon died
  // without printing.
  printed.close_write();
  address_ = read_line(printed.read);
  if (address_.empty()) throw std::runtime_error("dbus-daemon printed no address");
}

PrivateSessionBus::~PrivateSessionBus() {
  if (daemon_ > 0) {
    ::kill(daemon_, SIGTERM);
    // Also keeps folder_ in place until the daemon is gone, since members are destroyed after this
    // body.
    wait_for(daemon_);
  }
}

void PrivateSessionBus::start_keyring(std::string_view password) {
  const auto runtime = folder_.path() / "run";
  const auto data = folder_.path() / "data";
  std::filesystem::create_directories(runtime);
  std::filesystem::create_directories(data);
  // A runtime directory has to be accessible to its owner alone (mode 0700).
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  Pipe typed;
  // With --daemonize the launcher returns once the daemon has taken its name on the bus.
  const pid_t launcher = spawn(
      {"gnome-keyring-daemon", "--unlock", "--components=secrets", "--daemonize"},
      child_environment({"DBUS_SESSION_BUS_ADDRESS=" + address_,
                         "XDG_RUNTIME_DIR=" + runtime.string(), "XDG_DATA_HOME=" + data.string()}),
      typed.read, -1, -1);
  typed.close_read();
  if (!password.empty() && ::write(typed.write, password.data(), password.size()) < 0) {
    throw std::runtime_error("cannot hand the keyring its password");
  }
  // Closing the pipe marks the end of the password, to which no newline is added. An empty
  // password is just this end of input.
  typed.close_write();
  if (wait_for(launcher) != 0) throw std::runtime_error("gnome-keyring-daemon did not start");
}

ChildRun run_this_program(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment) {
  std::vector<std::string> command = {std::filesystem::read_symlink("/proc/self/exe").string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  Pipe output;
  const pid_t child =
      spawn(command, child_environment(environment), -1, output.write, output.write);
  output.close_write();
  ChildRun run;
  // Read before waiting: a child that fills the pipe blocks until someone reads, so waiting first
  // could hang both.
  run.output = read_until_end(output.read);
  run.exit_status = wait_for(child);
  return run;
}

}  // namespace mirvak::testing
