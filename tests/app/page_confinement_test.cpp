// What the application's page may reach, in the real window (WebKitGTK under Xvfb).
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "base/app_identity.h"
#include "support/driven_process.h"
#include "support/loopback_server.h"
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
    port_ = testing::serve_on_loopback(server_, thread_);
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

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The processes that `ancestor` started, directly or through others, as this process sees them.
std::vector<pid_t> descendants_of(pid_t ancestor) {
  std::multimap<pid_t, pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (comm) state ppid ...": the name may hold blanks and parentheses, the last ")" ends it.
    const std::string stat = file_text(entry.path() / "stat");
    const std::size_t end = stat.rfind(") ");
    if (end == std::string::npos) continue;
    std::istringstream rest(stat.substr(end + 2));
    char state = 0;
    pid_t parent = 0;
    if (rest >> state >> parent) children.emplace(parent, std::stoi(name));
  }
  std::vector<pid_t> found{ancestor};
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto [first, last] = children.equal_range(found[i]);
    for (auto it = first; it != last; ++it) found.push_back(it->second);
  }
  found.erase(found.begin());
  return found;
}

// The kernel's comm name, 15 bytes at most.
std::string program_of(pid_t pid) {
  std::string name = file_text("/proc/" + std::to_string(pid) + "/comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

std::string namespace_of(pid_t pid, const char* kind) {
  std::error_code failed;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/" + kind, failed)
      .string();
}

class PageConfinementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(temp_.path() / "run");
    std::filesystem::create_directories(temp_.path() / "data");
    DrivenProcess::Options options{std::filesystem::path(MIRVAK_BINARY_DIR) / "mirvak-desktop",
                                   {"--automation"},
                                   {{"XDG_RUNTIME_DIR", (temp_.path() / "run").string()},
                                    {"XDG_DATA_HOME", (temp_.path() / "data").string()},
                                    {"MIRVAK_TEST_AUTOMATION", "1"}},
                                   temp_.path() / "stderr.txt"};
    app_ = std::make_unique<DrivenProcess>(options);
    ASSERT_TRUE(app_->wait_ready()) << app_->stderr_text();
  }

  Json page_value(const std::string& script) {
    const Json answer = app_->evaluate(script);
    EXPECT_FALSE(answer.contains("error")) << answer.dump();
    return answer.value("value", Json());
  }

  // The processes of WebKit's web content started for the page, once it has drawn.
  std::vector<pid_t> web_processes() {
    page_value("return document.title;");
    std::vector<pid_t> found;
    for (const pid_t pid : descendants_of(app_->pid())) {
      if (program_of(pid) == "WebKitWebProces") found.push_back(pid);
    }
    return found;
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
      {"plugin:app|version", true, "\"" MIRVAK_APP_VERSION "\""},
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
    const Json got =
        page_value(std::string("try { return {resolved: await mirvak.invoke('") + c.command +
                   "', {})}; } catch (e) { return {rejected: e.message}; }");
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

  // Navigation of the window, a new window and a link to another origin all go nowhere. The page
  // asks the shell before it leaves (a navigation set by `location` asks on the page's next
  // turn), and the shell decides at once: a call of the core made after the question is answered
  // after the decision. A way out let through shows as an unloading page, a changed address in a
  // later case, or a request to the server by the end.
  for (const std::string& leave :
       std::vector<std::string>{"location.href = '" + url + "';", "window.open('" + url + "');",
                                "const a = document.createElement('a'); a.href = '" + url +
                                    "'; a.target = '_blank'; document.body.append(a); a.click();",
                                "location.href = 'mirvak://elsewhere/index.html';"}) {
    SCOPED_TRACE(leave);
    EXPECT_EQ(page_value("let unloading = false;"
                         "addEventListener('beforeunload', () => { unloading = true; });" +
                         leave +
                         " await new Promise((resolve) => setTimeout(resolve, 0));"
                         " await mirvak.invoke('vault_status');"
                         " return unloading;"),
              false);
    EXPECT_EQ(page_value("return location.href;"), "mirvak://localhost/index.html");
  }
  EXPECT_EQ(elsewhere.requests(), 0);
  EXPECT_EQ(app_->finish(), 0);
}

TEST_F(PageConfinementTest, ThePageRunsInASandboxThatSeesNoneOfTheUsersFiles) {
  const std::vector<pid_t> web = web_processes();
  ASSERT_FALSE(web.empty());
  const std::filesystem::path data = temp_.path() / "data";
  ASSERT_TRUE(std::filesystem::exists(data));
  for (const pid_t pid : web) {
    SCOPED_TRACE(pid);
    // Namespaces of its own: other processes, mounts and network are out of its sight, and the
    // data folder is not there in its file system.
    for (const char* kind : {"pid", "mnt", "net"}) {
      EXPECT_NE(namespace_of(pid, kind), namespace_of(app_->pid(), kind)) << kind;
    }
    const auto root = std::filesystem::path("/proc") / std::to_string(pid) / "root";
    EXPECT_TRUE(std::filesystem::exists(root / "usr/share/fonts"));
    EXPECT_FALSE(std::filesystem::exists(root / data.relative_path()));
  }
  // And the page still answers through the bridge.
  EXPECT_EQ(page_value("return await mirvak.invoke('plugin:app|version');"), MIRVAK_APP_VERSION);
  EXPECT_EQ(app_->finish(), 0);
}

// A core dump would hold the vault key, the phrase or the session token in the clear.
TEST_F(PageConfinementTest, NeitherTheApplicationNorItsWebProcessesMayWriteACoreDump) {
  std::vector<pid_t> processes = web_processes();
  ASSERT_FALSE(processes.empty());
  processes.push_back(app_->pid());
  for (const pid_t pid : processes) {
    SCOPED_TRACE(program_of(pid));
    const std::string limits = file_text("/proc/" + std::to_string(pid) + "/limits");
    std::smatch core;
    ASSERT_TRUE(std::regex_search(limits, core, std::regex("Max core file size +(\\S+) +(\\S+)")))
        << limits;
    EXPECT_EQ(core[1], "0");
    EXPECT_EQ(core[2], "0");
  }
  EXPECT_EQ(app_->finish(), 0);
}

}  // namespace
}  // namespace mirvak
