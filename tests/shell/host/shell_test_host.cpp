// The real shell with a test page and test commands, driven by tests/shell through the
// automation channel. Lets the shell's tests not depend on the application's own commands.
#include <cstdio>
#include <string_view>
#include <thread>

#include "commands/arguments.h"
#include "commands/dispatch.h"
#include "commands/task_runtime.h"
#include "shell/shell.h"

namespace mirvak {
namespace {

// The first inline script is admitted by its hash in the policy below (computed with
// `printf '%s' SCRIPT | openssl dgst -sha256 -binary | base64`); the second is not.
constexpr std::string_view kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>shell test page</title>"
    "<script>window.violations = []; document.addEventListener('securitypolicyviolation', (e) "
    "=> window.violations.push(e.violatedDirective)); window.hashedScriptRan = true;</script>"
    "<script>window.unhashedScriptRan = true;</script>"
    "<script src=\"/classic.js\"></script>"
    "<script type=\"module\" src=\"/module.js\"></script>"
    "</head><body><p id=\"marker\">shell test page</p></body></html>";
constexpr std::string_view kPagePolicy =
    "default-src 'self'; script-src 'self' 'sha256-x9LYBGgYIja+V70nzDR2BGyBOfHTXql2pHxfrQJRb64='; "
    "connect-src 'self'";
constexpr std::string_view kClassicScript = "window.classicScriptRan = true;";
constexpr std::string_view kModuleScript = "window.moduleScriptRan = true;";

std::span<const unsigned char> bytes_of(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

const Asset kAssets[] = {
    {"/index.html", "text/html; charset=utf-8", bytes_of(kPage), kPagePolicy},
    {"/classic.js", "text/javascript; charset=utf-8", bytes_of(kClassicScript), ""},
    {"/module.js", "text/javascript; charset=utf-8", bytes_of(kModuleScript), ""},
};

AppConfig test_config() {
  AppConfig config;
  config.product_name = "Shell Test";
  config.version = "9.8.7";
  config.identifier = "ai.mirvak.shell-test";
  config.window = WindowConfig{"main", "Shell Test", "index.html", 800, 600, 400, 300, "#ffffff"};
  config.page_permissions = {"plugin:app|version", "plugin:updater|check"};
  config.assets = AssetTable(kAssets);
  return config;
}

CommandTable test_commands() {
  CommandTable table;
  table.add(
      "echo", Runs::EventLoop, [](CommandContext&, Json value) -> Result<Json> { return value; },
      JsonArg{"value"});
  table.add(
      "echo_task", Runs::Task, [](CommandContext&, Json value) -> Result<Json> { return value; },
      JsonArg{"value"});
  table.add(
      "fail", Runs::EventLoop,
      [](CommandContext&, std::string text) -> Result<void> { return AppError::other(text); },
      TextArg{"text"});
  table.add(
      "fail_task", Runs::Task,
      [](CommandContext&, std::string text) -> Result<void> { return AppError::io(text); },
      TextArg{"text"});
  // Emits `count` "tick" events from the task's worker thread, then answers.
  table.add(
      "emit_ticks", Runs::Task,
      [](CommandContext& context, std::uint32_t count) -> Result<void> {
        for (std::uint32_t i = 0; i < count; ++i) {
          context.app.events.emit("tick", Json{{"n", i}, {"text", "sıra " + std::to_string(i)}});
        }
        return ok();
      },
      U32Arg{"count"});
  // The native dialogs, answered with the chosen paths (an empty list when cancelled).
  table.add(
      "pick_files", Runs::Task,
      [](CommandContext& context, std::string title) -> Result<Json> {
        Json paths = Json::array();
        for (const auto& path :
             context.app.dialogs.pick_files(title, FileFilter{"Belgeler", {"pdf", "udf"}}, true)) {
          paths.push_back(path.string());
        }
        return paths;
      },
      TextArg{"title"});
  table.add(
      "pick_save_path", Runs::Task,
      [](CommandContext& context, std::string title) -> Result<Json> {
        auto path =
            context.app.dialogs.pick_save_path(title, "Dilekçe.docx", FileFilter{"Word", {"docx"}});
        return path ? Json(path->string()) : Json(nullptr);
      },
      TextArg{"title"});
  return table;
}

}  // namespace
}  // namespace mirvak

int main() {
  using namespace mirvak;
  const AppConfig config = test_config();
  auto started = start_shell(config, nullptr, ShellOptions{true});
  if (!started) {
    std::fprintf(stderr, "%s\n", started.error().text().c_str());
    return 101;
  }
  if (std::holds_alternative<HandedOver>(*started)) return 0;
  Shell& shell = *std::get<std::unique_ptr<Shell>>(*started);
  const CommandTable table = test_commands();
  TaskRuntime runtime;
  Dispatcher dispatcher(table, AppHandle{shell.dialogs(), shell.opener(), shell.events()}, runtime);
  AppState state("/nonexistent", system_clock(), platform_credential_store());
  dispatcher.set_state(&state);
  return shell.run([&](CommandCall call) { return dispatcher.dispatch(std::move(call)); }, nullptr);
}
