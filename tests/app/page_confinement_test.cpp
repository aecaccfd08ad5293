// What the application's page may reach, in the real window (WebKitGTK under Xvfb).
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <thread>

#include "support/driven_process.h"
#include "support/temp_dir.h"

namespace mirvak {
namespace {

using testing::DrivenProcess;

// A web server on 127.0.0.1 that counts the requests it gets.
class CountingServer {
 public:
  CountingServer() {
    server_.Get(".*", [this](const httplib::Request&, httplib::Response& out) {
      ++requests_;
      out.set_header("Access-Control-Allow-Origin", "*");
      out.set_content("<!doctype html><title>elsewhere</title>", "text/html");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~CountingServer() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/page"; }
  int requests() const { return requests_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<int> requests_{0};
};

class PageConfinementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(temp_.path() / "run");
    std::filesystem::create_directories(temp_.path() / "data");
    DrivenProcess::Options options{std::filesystem::path(MIRVAK_BINARY_DIR) / "mirvak-desktop",
                                   {"--automation"},
                                   {{"XDG_RUNTIME_DIR", (temp_.path() / "run").string()},
                                    {"XDG_DATA_HOME", (temp_.path() / "data").string()},
                                    {"MIRVAK_TEST_AUTOMATION", "1"},
                                    {"ASAN_OPTIONS", "detect_leaks=0"}},
                                   temp_.path() / "stderr.txt"};
    app_ = std::make_unique<DrivenProcess>(options);
    ASSERT_TRUE(app_->wait_ready()) << app_->stderr_text();
  }

  Json page_value(const std::string& script) {
    const Json answer = app_->evaluate(script);
    EXPECT_FALSE(answer.contains("error")) << answer.dump();
    return answer.value("value", Json());
  }

  testing::TempDir temp_;
  std::unique_ptr<DrivenProcess> app_;
};

TEST_F(PageConfinementTest, ThePageCallsOnlyTheBuiltInsItIsGranted) {
  struct Case {
    const char* command;
    bool resolves;
    const char* answer;  // JSON of the resolved value, or the rejection text
  };
  const Case cases[] = {
      {"plugin:app|version", true, R"("0.1.4")"},
      {"plugin:process|exit", false, "Command plugin:process|exit not allowed by ACL"},
      {"plugin:dialog|open", false, "Command plugin:dialog|open not allowed by ACL"},
      {"plugin:opener|open_url", false, "Command plugin:opener|open_url not allowed by ACL"},
      {"plugin:updater|install", false, "Command plugin:updater|install not allowed by ACL"},
      {"plugin:window|close", false, "Command plugin:window|close not allowed by ACL"},
      // Granted and served by the updater, which has nothing to install before a check.
      {"plugin:updater|download_and_install", false, "kurulacak güncelleme yok"},
      // An application command needs no grant.
      {"vault_status", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Json got = page_value(std::string("try { return {resolved: await mirvak.invoke('") +
                                c.command + "', {})}; } catch (e) { return {rejected: e}; }");
    if (c.resolves) {
      ASSERT_TRUE(got.contains("resolved")) << got.dump();
      if (c.answer != nullptr) {
        EXPECT_EQ(got["resolved"], Json::parse(c.answer));
      }
    } else {
      ASSERT_TRUE(got.contains("rejected")) << got.dump();
      EXPECT_EQ(got["rejected"], c.answer);
    }
  }
  // The process is still there to answer.
  EXPECT_EQ(page_value("return document.title;"), "Mirvak AI Verovuzo");
  EXPECT_EQ(app_->finish(), 0);
}

TEST_F(PageConfinementTest, ThePageRunsFromItsOwnTableWithItsScriptStylesAndFonts) {
  const Json got = page_value(R"(
      const root = document.getElementById('root');
      await new Promise((resolve) => {
        if (root.childElementCount > 0) return resolve();
        new MutationObserver(() => root.childElementCount > 0 && resolve())
            .observe(root, {childList: true});
      });
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      await document.fonts.ready;
      const faces = [...document.fonts];
      const sheet = document.styleSheets[0];
      return {drawn: root.childElementCount,
              sheet: sheet ? sheet.href : null, rules: sheet ? sheet.cssRules.length : 0,
              loaded: faces.filter((face) => face.status === 'loaded').length,
              failed: faces.filter((face) => face.status === 'error').length};)");
  // The module script drew the page, the stylesheet applies, and the faces the first screen
  // uses came from the table: all without any network.
  EXPECT_GT(got["drawn"].get<int>(), 0) << got.dump();
  EXPECT_TRUE(got["sheet"].get<std::string>().starts_with("mirvak://localhost/assets/"))
      << got.dump();
  EXPECT_GT(got["rules"].get<int>(), 0) << got.dump();
  EXPECT_GT(got["loaded"].get<int>(), 0) << got.dump();
  EXPECT_EQ(got["failed"], 0) << got.dump();
  EXPECT_EQ(app_->finish(), 0);
}

TEST_F(PageConfinementTest, ThePageCannotLeaveItsOriginNorReachTheNetwork) {
  CountingServer elsewhere;
  const std::string url = elsewhere.url();
  // A fetch is blocked by the policy before it leaves; a data: image loads.
  const Json fetched = page_value("try { await fetch('" + url +
                                  "'); return 'fetched'; } catch (e) { return 'blocked'; }");
  EXPECT_EQ(fetched, "blocked");
  const Json image = page_value(R"(
      const image = new Image();
      const loaded = new Promise((resolve) => { image.onload = () => resolve(true);
                                                image.onerror = () => resolve(false); });
      image.src = 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7';
      return await loaded;)");
  EXPECT_EQ(image, true);

  // Navigation of the window, a new window and a link to another origin all go nowhere.
  for (const std::string& leave :
       std::vector<std::string>{"location.href = '" + url + "';", "window.open('" + url + "');",
                                "const a = document.createElement('a'); a.href = '" + url +
                                    "'; a.target = '_blank'; document.body.append(a); a.click();",
                                "location.href = 'mirvak://elsewhere/index.html';"}) {
    SCOPED_TRACE(leave);
    page_value(leave + " await new Promise((resolve) => setTimeout(resolve, 700)); return null;");
    EXPECT_EQ(page_value("return location.href;"), "mirvak://localhost/index.html");
  }
  EXPECT_EQ(elsewhere.requests(), 0);
  EXPECT_EQ(app_->finish(), 0);
}

}  // namespace
}  // namespace mirvak
