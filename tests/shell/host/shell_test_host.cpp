// The real shell with a test page and test commands, driven by tests/shell through the
// automation channel. Lets the shell's tests not depend on the application's own commands.
#include <brotli/encode.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <thread>

#include "commands/arguments.h"
#include "commands/dispatch.h"
#include "commands/task_runtime.h"
#include "platform/secret.h"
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
constexpr char kPageScriptHash[] = "'sha256-x9LYBGgYIja+V70nzDR2BGyBOfHTXql2pHxfrQJRb64='";
constexpr std::string_view kClassicScript = "window.classicScriptRan = true;";
constexpr std::string_view kModuleScript = "window.moduleScriptRan = true;";

// Bodies are stored Brotli-compressed, as the build stores the application's.
std::string compressed(std::string_view text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                        text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

Asset asset(std::string_view path, std::string_view mime, const std::string& body,
            std::string_view text) {
  return {
      path, mime, {reinterpret_cast<const unsigned char*>(body.data()), body.size()}, text.size()};
}

AppConfig test_config() {
  static const std::string page = compressed(kPage);
  static const std::string classic = compressed(kClassicScript);
  static const std::string module = compressed(kModuleScript);
  static const Asset assets[] = {
      asset("/classic.js", "text/javascript; charset=utf-8", classic, kClassicScript),
      asset("/index.html", "text/html; charset=utf-8", page, kPage),
      asset("/module.js", "text/javascript; charset=utf-8", module, kModuleScript),
  };
  AppConfig config;
  config.product_name = "Shell Test";
  config.version = "9.8.7";
  config.identifier = "ai.mirvak.shell-test";
  config.window.label = "main";
  config.window.title = "Shell Test";
  config.window.page = "index.html";
  config.window.width = 800;
  config.window.height = 600;
  config.window.min_width = 400;
  config.window.min_height = 300;
  config.window.background = "#ffffff";
  config.policy.directives = {
      {"default-src", "'self'"}, {"script-src", "'self'"}, {"connect-src", "'self'"}};
  const PermissionEntry main_only{{"main"}, true};
  config.page_permissions =
      PagePermissions({{"plugin:app|version", main_only}, {"plugin:updater|check", main_only}});
  config.assets = AssetTable(assets, {}, {{"/index.html", {kPageScriptHash}}});
  return config;
}

// The gate of "echo_when_released".
struct HeldCalls {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;  // guarded by mutex
};

HeldCalls& held_calls() {
  static HeldCalls held;
  return held;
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
  // A task that answers only once "release_held" has been called: a late answer, given after
  // later calls were answered.
  table.add(
      "echo_when_released", Runs::Task,
      [](CommandContext&, Json value) -> Result<Json> {
        std::unique_lock lock(held_calls().mutex);
        held_calls().changed.wait(lock, [] { return held_calls().released; });
        return value;
      },
      JsonArg{"value"});
  table.add("release_held", Runs::EventLoop, [](CommandContext&) -> Result<void> {
    {
      std::lock_guard lock(held_calls().mutex);
      held_calls().released = true;
    }
    held_calls().changed.notify_all();
    return ok();
  });
  // Takes a secret text as a password or a recovery phrase is taken, and answers nothing.
  table.add(
      "take_secret", Runs::EventLoop,
      [](CommandContext&, std::string text) -> Result<void> {
        const Secret secret = Secret::take(text);
        return ok();
      },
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
  // Emits `count` "chat-stream" events for each of the conversations "a" and "b", alternating,
  // with a "tick" after every tenth pair, from the task's worker thread; then answers.
  table.add(
      "emit_streams", Runs::Task,
      [](CommandContext& context, std::uint32_t count) -> Result<void> {
        for (std::uint32_t i = 0; i < count; ++i) {
          for (const char* conversation : {"a", "b"}) {
            context.app.events.emit("chat-stream",
                                    Json{{"conversationId", conversation},
                                         {"text", conversation + (" " + std::to_string(i))}});
          }
          if (i % 10 == 9) context.app.events.emit("tick", Json{{"n", i / 10}});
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
  AppState state("/nonexistent", system_clock(), platform_credential_store());
  Dispatcher dispatcher(table, AppHandle{shell.dialogs(), shell.opener(), shell.events()});
  dispatcher.set_state(&state);
  return shell.run([&](CommandCall call) { return dispatcher.dispatch(std::move(call)); }, nullptr);
}
