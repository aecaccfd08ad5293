#include "app/run.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>

#include "account/cloud_urls.h"
#include "app/app_setup.h"
#include "app/command_table.h"
#include "app/generated_context.h"
#include "commands/dispatch.h"
#include "platform/crash_dumps.h"
#include "platform/openmp_waits.h"
#include "platform/stack_thread.h"
#include "shell/shell.h"
#include "shell/updater/updater_plugin.h"
#include "vault/codec/vault_codec.h"

namespace mirvak {
namespace {

constexpr int kFailedStatus = 101;
constexpr std::size_t kConfigStackBytes = 8 * 1024 * 1024;

int fail(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  return kFailedStatus;
}

// A second start was handed over: bring the window "main" forward. Each step goes on even if
// the one before did nothing.
void single_instance_focus(Shell& shell) {
  ShellWindow* window = shell.window("main");
  if (window == nullptr) return;
  window->unminimize();
  window->show();
  window->set_focus();
}

// The manifest's key of this build's package.
#if defined(__aarch64__)
constexpr char kUpdatePlatform[] = "linux-aarch64";
#else
constexpr char kUpdatePlatform[] = "linux-x86_64";
#endif

// Builds the updater from the configuration's "updater" entry and registers it with the shell.
// Verified packages are kept under the data folder, in "updates". A test-driven start may
// name its own manifest and key (MIRVAK_UPDATE_URL, MIRVAK_UPDATE_PUBKEY); no other start reads
// them.
Result<void> register_updater(Shell& shell, const AppConfig& config, bool automation) {
  Json entry = config.plugins.value("updater", Json());
  if (automation && entry.is_object()) {
    if (const char* url = std::getenv("MIRVAK_UPDATE_URL")) entry["endpoints"] = Json::array({url});
    if (const char* key = std::getenv("MIRVAK_UPDATE_PUBKEY")) entry["pubkey"] = key;
  }
  auto settings = UpdaterSettings::from_json(entry);
  if (!settings) return settings.error();
  auto data_dir = platform_data_folders().app_data_dir(config.identifier);
  if (!data_dir) return data_dir.error();
  return shell.register_plugin(std::make_unique<UpdaterPlugin>(
      Updater(std::move(*settings), config.semantic_version, config.package.name, kUpdatePlatform,
              *data_dir / "updates"),
      shell.events()));
}

}  // namespace

bool automation_requested(int argc, char** argv) {
  const char* allowed = std::getenv("MIRVAK_TEST_AUTOMATION");
  if (allowed == nullptr || std::string_view(allowed) != "1") return false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") return true;
  }
  return false;
}

int run(int argc, char** argv) {
  // First of all, while no thread runs: OCR on a busy machine needs OpenMP to wait passively.
  if (auto passive = wait_passively_in_openmp(argv); !passive) {
    std::fprintf(stderr,
                 "OCR threads will spin while they wait: the program could not be "
                 "started again with OMP_WAIT_POLICY=PASSIVE (%s)\n",
                 passive.error().text().c_str());
  }
  // Before any secret exists: a crash must not write one to disk.
  forbid_crash_dumps();
  const ShellOptions options{automation_requested(argc, argv)};

  // First, before the web view or anything else can start SQLite: the codec's allocator, which
  // wipes what SQLite frees, can only be installed before then.
  if (auto registered = register_vault_codec(); !registered) {
    return fail("error while preparing the vault: " + app_error_message(registered.error()));
  }

  // The configuration is built on a thread of its own with an 8 MiB stack, joined at once.
  std::optional<Result<AppConfig>> built;
  auto joined = run_on_thread_with_stack(kConfigStackBytes, [&built] {
    try {
      built.emplace(generated_context());
    } catch (const std::exception& failure) {
      built.emplace(AppError::other(failure.what()));
    }
  });
  if (!joined) {
    return fail("failed to create a thread with an 8 MiB stack: " + joined.error().text());
  }
  if (!built || !built->has_value()) {
    return fail("error while building the generated configuration: " +
                (built ? app_error_message(built->error()) : std::string("no result")));
  }
  const AppConfig config = std::move(**built);

  auto started = start_shell(config, single_instance_focus, options);
  if (!started) {
    return fail("error while running the application: " + started.error().text());
  }
  if (std::holds_alternative<HandedOver>(*started)) return 0;
  Shell& shell = *std::get<std::unique_ptr<Shell>>(*started);

  // In this order, so that the dispatcher, which waits for its tasks, goes before what they use.
  const CommandTable table = build_command_table();
  std::unique_ptr<AppState> state;
  Dispatcher dispatcher(table, AppHandle{shell.dialogs(), shell.opener(), shell.events()});
  const int status =
      shell.run([&dispatcher](CommandCall call) { return dispatcher.dispatch(std::move(call)); },
                [&dispatcher, &state, &config, &options](Shell& running) -> Result<void> {
                  auto created = app_setup(SetupInputs{
                      running.resource_dir(),
                      [&] { return register_updater(running, config, options.automation); },
                      platform_services(), cloud_urls_from_environment()});
                  if (!created) return created.error();
                  state = std::move(*created);
                  dispatcher.set_state(state.get());
                  return ok();
                });
  // Tasks may still wait for the network or a dialog; nothing of the application runs at exit,
  // so the process ends here instead of waiting for them.
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  // _Exit skips the leak check a sanitizer build runs at exit; what is still in use is reachable
  // from the frames above, so only real leaks are reported.
  __lsan_do_leak_check();
#endif
  std::_Exit(status);
}

}  // namespace mirvak
