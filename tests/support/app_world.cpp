#include "support/app_world.h"

#include <stdexcept>

#include "support/running_app.h"

namespace mirvak::testing {
namespace {

// Port 1 on the loopback answers nothing: a cloud call without a fake cloud fails at once.
constexpr char kNoCloud[] = "http://127.0.0.1:1";

}  // namespace

AppWorld::AppWorld() : api_url_(kNoCloud), web_url_(kNoCloud) {
  for (const char* name : {"data", "run"})
    std::filesystem::create_directories(folder_.path() / name);
  std::filesystem::permissions(folder_.path() / "run", std::filesystem::perms::owner_all);
  // A non-empty password gives a login keyring that is created unlocked.
  bus_.start_keyring("mirvak-test-keyring");
}

AppWorld::~AppWorld() = default;

void AppWorld::set_cloud(std::string api_url, std::string web_url) {
  api_url_ = std::move(api_url);
  web_url_ = std::move(web_url);
}

std::filesystem::path AppWorld::data_dir() const {
  return folder_.path() / "data" / "ai.mirvak.desktop";
}

std::unique_ptr<RunningApp> AppWorld::start() {
  DrivenProcess::Options options;
  options.program = std::filesystem::path(MIRVAK_BINARY_DIR) / "mirvak-desktop";
  options.arguments = {"--automation"};
  options.stderr_file = folder_.path() / ("start-" + std::to_string(++starts_) + ".stderr");
  options.environment = {
      {"MIRVAK_TEST_AUTOMATION", "1"},
      {"XDG_DATA_HOME", (folder_.path() / "data").string()},
      {"XDG_RUNTIME_DIR", (folder_.path() / "run").string()},
      {"DBUS_SESSION_BUS_ADDRESS", bus_.address()},
      {"MIRVAK_API_URL", api_url_},
      {"MIRVAK_WEB_URL", web_url_},
      {"no_proxy", "127.0.0.1,localhost"},
      {"NO_PROXY", "127.0.0.1,localhost"},
      {"ASAN_OPTIONS", "detect_leaks=0"},
  };
  auto app = std::make_unique<RunningApp>(options);
  if (!app->process().wait_ready()) {
    throw std::runtime_error("the application ended before its page loaded: " + app->stderr_text());
  }
  return app;
}

}  // namespace mirvak::testing
