#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/page_call.h"
#include "shell/app_config.h"
#include "shell/shell.h"

namespace mirvak {

// What every shell does with a call of its page, whichever toolkit draws the window: checks the
// message (its form, how deep it nests), routes the shell's own "plugin:<name>|<command>"
// calls past the page's permissions to the application's facts, process control or a
// registered plugin, and hands every other call to the application's command handler. Each
// call is answered exactly once, or not at all when the process ends for it (exit, restart).
// Runs on the event loop.
class PageCalls {
 public:
  // The process commands, carried out by the shell's own event loop.
  struct ProcessControl {
    // Starts the program anew and ends this one; a failure is the call's answer.
    std::function<Result<void>()> restart;
    // Ends the event loop with `status`.
    std::function<void(int status)> exit;
  };

  // REQUIRES: `config` outlives this.
  PageCalls(const AppConfig& config, ProcessControl process)
      : config_(config), process_(std::move(process)) {}

  // Adds a plugin; Other when its name is built in ("app", "process") or registered already.
  Result<void> register_plugin(std::unique_ptr<ShellPlugin> plugin);

  // The application's commands; set before the first call is served.
  void set_handler(Shell::CommandHandler handler) { handler_ = std::move(handler); }

  // Serves one message of the page, the JSON text {"command": name, "args": {...}}; `local`
  // says the page that sent it is the application's own. The text may hold a password: the
  // caller wipes it, and the copies made here are wiped.
  void serve(std::string_view text, bool local, const std::shared_ptr<Responder>& responder);

  // Rejects a message that is not a text at all.
  static void reject_malformed(Responder& responder);

 private:
  void serve_plugin_call(const std::string& name, const Json& arguments, bool local,
                         const std::shared_ptr<Responder>& responder);

  const AppConfig& config_;
  ProcessControl process_;
  std::map<std::string, std::unique_ptr<ShellPlugin>, std::less<>> plugins_;
  Shell::CommandHandler handler_;
};

}  // namespace mirvak
