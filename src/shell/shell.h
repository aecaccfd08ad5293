#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/json.h"
#include "base/result.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/opener.h"
#include "platform/page_call.h"
#include "shell/app_config.h"

namespace mirvak {

// A window of the running shell. Main thread only. Each step may fail silently; the window
// system has the last word (a window manager may refuse to raise a window).
class ShellWindow {
 public:
  virtual ~ShellWindow() = default;
  virtual void unminimize() = 0;
  virtual void show() = 0;
  virtual void set_focus() = 0;
};

// A service of the shell that the page reaches as "plugin:<name>|<command>", such as the updater.
class ShellPlugin {
 public:
  virtual ~ShellPlugin() = default;
  virtual std::string name() const = 0;
  // Serves one call that the page's permissions allow. Called on the event loop; answers
  // `responder` exactly once, from any thread.
  virtual void call(std::string_view command, const Json& arguments,
                    std::shared_ptr<Responder> responder) = 0;
};

struct ShellOptions {
  // Test-only: the window is driven through standard input and output (one JSON request or
  // answer per line). Never set in a normal start.
  bool automation = false;
};

// The running webview shell: the window "main" showing the embedded page, the page's command
// channel and events, native dialogs, the opener, exit and restart.
class Shell {
 public:
  // Answers a page command by name; false when the name is no command (the shell then rejects
  // the call). Called on the event loop.
  using CommandHandler = std::function<bool(CommandCall)>;
  // The set-up step, run on the event loop once the window exists and before any command.
  using SetupStep = std::function<Result<void>(Shell&)>;

  virtual ~Shell() = default;

  // The services handed to the commands. They live as long as the shell.
  virtual Dialogs& dialogs() = 0;
  virtual Opener& opener() = 0;
  virtual EventEmitter& events() = 0;

  // The window of `label`, or null while it does not exist. Main thread only.
  virtual ShellWindow* window(std::string_view label) = 0;
  // The folder of the application's shipped resources, or nothing when it cannot be named.
  virtual std::optional<std::filesystem::path> resource_dir() const = 0;
  // Adds a plugin; Other when one of that name is registered already. Main thread only.
  virtual Result<void> register_plugin(std::unique_ptr<ShellPlugin> plugin) = 0;

  // Runs the event loop on the calling thread, which must be the main thread. When the loop is
  // ready it creates the window "main", then runs `setup`; a failing set-up writes one line to
  // standard error and ends the loop with status 101. Returns when the window is closed or the
  // process exits or restarts, with the exit status.
  virtual int run(CommandHandler handler, SetupStep setup) = 0;
};

// A second start that handed over to the running instance; the process should end with 0.
struct HandedOver {};

// Starts the shell for `config`, in this order: the single-instance guard keyed by
// config.identifier (in a second start it asks the running instance to run its
// `on_second_start` and answers HandedOver), process control, dialogs and the opener.
// Fails with Other holding the reason when the window system cannot be reached.
// REQUIRES: `config` outlives the shell; called once, on the main thread.
Result<std::variant<HandedOver, std::unique_ptr<Shell>>> start_shell(
    const AppConfig& config, std::function<void(Shell&)> on_second_start,
    const ShellOptions& options);

}  // namespace mirvak
