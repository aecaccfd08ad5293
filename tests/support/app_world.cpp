#include "support/app_world.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>

#include "support/fake_cloud.h"
#include "support/running_app.h"

namespace mirvak::testing {
namespace {

// Port 1 on the loopback answers nothing: a cloud call without a fake cloud fails at once.
constexpr char kNoCloud[] = "http://127.0.0.1:1";

// The opener runs xdg-open, which asks the desktop's default handlers: the world's own handler
// of web addresses and folders appends each one to a file instead of starting a browser.
void install_recording_opener(const std::filesystem::path& folder) {
  const auto recorder = folder / "record-opened";
  std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (folder / "opened").string()
                          << "'\n";
  std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
  const auto applications = folder / "data" / "applications";
  std::filesystem::create_directories(applications);
  std::ofstream(applications / "mirvak-test-opener.desktop")
      << "[Desktop Entry]\nType=Application\nName=Opener of the tests\nExec=" << recorder.string()
      << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;inode/directory;\n";
  std::filesystem::create_directories(folder / "config");
  std::ofstream(folder / "config" / "mimeapps.list")
      << "[Default Applications]\n"
         "x-scheme-handler/http=mirvak-test-opener.desktop\n"
         "x-scheme-handler/https=mirvak-test-opener.desktop\n"
         "inode/directory=mirvak-test-opener.desktop\n";
}

}  // namespace

AppWorld::AppWorld(KeyStore store) : api_url_(kNoCloud), web_url_(kNoCloud) {
  for (const char* name : {"data", "run"})
    std::filesystem::create_directories(folder_.path() / name);
  std::filesystem::permissions(folder_.path() / "run", std::filesystem::perms::owner_all);
  install_recording_opener(folder_.path());
  // A non-empty password gives a login keyring that is created unlocked. Without a daemon the
  // bus, which activates no service, leaves the store's name unserved.
  if (store == KeyStore::Unlocked) bus_.start_keyring("mirvak-test-keyring");
}

std::vector<std::string> AppWorld::opened() const {
  std::vector<std::string> lines;
  std::ifstream in(folder_.path() / "opened");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> AppWorld::wait_for_opened(std::size_t count) const {
  // The opener hands over to a separate program, which appends a line and closes the file: each
  // close is an event to read the file again on, until a hang's limit. Watched before the first
  // read, so no write falls between the two.
  const int watch = ::inotify_init1(IN_CLOEXEC);
  if (watch < 0 || ::inotify_add_watch(watch, folder_.path().c_str(), IN_CLOSE_WRITE) < 0) {
    throw std::runtime_error("cannot watch the test's folder");
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto lines = opened();
  while (lines.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    pollfd written{watch, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&written, 1, static_cast<int>(left.count())) == 0) break;
    alignas(inotify_event) char events[4096];
    if (::read(watch, events, sizeof events) < 0 && errno != EINTR) break;
    lines = opened();
  }
  ::close(watch);
  return lines;
}

AppWorld::~AppWorld() = default;

void AppWorld::set_cloud(std::string api_url, std::string web_url) {
  api_url_ = std::move(api_url);
  web_url_ = std::move(web_url);
}

void AppWorld::set_cloud(const FakeCloud& cloud) { set_cloud(cloud.base_url(), cloud.base_url()); }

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
      {"XDG_CONFIG_HOME", (folder_.path() / "config").string()},
      {"DBUS_SESSION_BUS_ADDRESS", bus_.address()},
      {"MIRVAK_API_URL", api_url_},
      {"MIRVAK_WEB_URL", web_url_},
      {"no_proxy", "127.0.0.1,localhost"},
      {"NO_PROXY", "127.0.0.1,localhost"},
  };
  if (!time_zone_.empty()) options.environment["TZ"] = time_zone_;
  if (!update_url_.empty()) {
    options.environment["MIRVAK_UPDATE_URL"] = update_url_;
    options.environment["MIRVAK_UPDATE_PUBKEY"] = update_key_;
  }
  auto app = std::make_unique<RunningApp>(options);
  if (!app->process().wait_ready()) {
    throw std::runtime_error("the application ended before its page loaded: " + app->stderr_text());
  }
  return app;
}

}  // namespace mirvak::testing
