#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/private_session_bus.h"
#include "support/temp_dir.h"

namespace mirvak::testing {

class FakeCloud;
class RunningApp;

// Where the real application runs in a page test: a data folder of its own (XDG_DATA_HOME), a
// runtime folder for its single-instance claim, a private D-Bus session with an unlocked
// keyring as its credential store (or, when asked, no store at all), and a stand-in browser that
// records what it is asked to open. Everything lives as long as the object, so several starts of
// the application in one test share the vault and the stored credentials, as on a real machine.
//
//   AppWorld world;                                // before the first start
//   AppWorld bare(AppWorld::KeyStore::Unreachable);  // a desktop without a Secret Service
//   world.set_cloud(cloud);                          // optional: a FakeCloud's address
//   auto app = world.start();                       // waits until the page has loaded
//   ASSERT_TRUE(app->wait_for_text("Kasanızı oluşturun"));
class AppWorld {
 public:
  // What answers for the credential store on the world's bus.
  enum class KeyStore {
    Unlocked,     // a gnome-keyring daemon with an unlocked login keyring
    Unreachable,  // nothing: every call of the store fails as on a desktop without one
  };

  explicit AppWorld(KeyStore store = KeyStore::Unlocked);
  AppWorld(const AppWorld&) = delete;
  AppWorld& operator=(const AppWorld&) = delete;
  ~AppWorld();

  // Base addresses for MIRVAK_API_URL and MIRVAK_WEB_URL of the next starts. Until set, both
  // point at a closed port on 127.0.0.1, so a test never reaches a real server.
  void set_cloud(std::string api_url, std::string web_url);
  // Both at the fake cloud (it serves the API and the web pages alike).
  void set_cloud(const FakeCloud& cloud);
  // The machine's time zone (TZ) of the next starts, such as "Asia/Tokyo"; until set, the test's.
  void set_time_zone(std::string zone) { time_zone_ = std::move(zone); }
  // The update manifest's address and the update key (the Base64 of a minisign public-key
  // file) of the next starts; until set, the built-in ones.
  void set_updates(std::string manifest_url, std::string public_key) {
    update_url_ = std::move(manifest_url);
    update_key_ = std::move(public_key);
  }

  // Starts the application (built program, --automation) and waits for its first page load.
  // Throws std::runtime_error when it cannot be started or ends before the page loads.
  std::unique_ptr<RunningApp> start();

  // The application's data folder, where "vault.db" and "vault.key.json" live.
  std::filesystem::path data_dir() const;
  // The bus address of the private session, for a test that reads the credential store itself.
  const std::string& bus_address() const { return bus_.address(); }
  // Every web address and folder the application handed to the system's opener, in order. The
  // world's default browser and file manager only write down what they are given.
  std::vector<std::string> opened() const;
  // Waits (within a generous limit) until at least `count` have been opened; what was opened.
  std::vector<std::string> wait_for_opened(std::size_t count) const;

 private:
  TempDir folder_;
  PrivateSessionBus bus_;
  std::string api_url_;
  std::string web_url_;
  std::string time_zone_;
  std::string update_url_;
  std::string update_key_;
  int starts_ = 0;
};

}  // namespace mirvak::testing
