// The real application binary in a real window (WebKitGTK under Xvfb).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "base/app_identity.h"
#include "support/driven_process.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"

// Xlib's macros (None, Status, Bool, ...) clash with other headers: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace mirvak {
namespace {

using testing::DrivenProcess;

const std::filesystem::path kApp = std::filesystem::path(MIRVAK_BINARY_DIR) / "mirvak-desktop";

// Each start gets its own data and runtime folders, so tests never meet each other's instance.
class AppStartTest : public ::testing::Test {
 protected:
  AppStartTest() {
    std::filesystem::create_directories(temp_.path() / "run");
    std::filesystem::create_directories(temp_.path() / "data");
  }

  DrivenProcess::Options options(bool automation, const std::string& stderr_name) const {
    DrivenProcess::Options options{kApp, {}, {}, temp_.path() / stderr_name};
    options.environment = {{"XDG_RUNTIME_DIR", (temp_.path() / "run").string()},
                           {"XDG_DATA_HOME", (temp_.path() / "data").string()}};
    if (automation) {
      options.arguments = {"--automation"};
      options.environment["MIRVAK_TEST_AUTOMATION"] = "1";
    }
    return options;
  }

  std::unique_ptr<DrivenProcess> start_driven() {
    auto app = std::make_unique<DrivenProcess>(options(true, "first.stderr"));
    EXPECT_TRUE(app->wait_ready()) << app->stderr_text();
    return app;
  }

  testing::TempDir temp_;
};

// Waits in the page until its first screen stands (every screen but the status lines has a
// heading; a fresh data folder leads to the sign-in screen).
constexpr char kSettledPage[] = R"(
    await new Promise((resolve) => {
      if (document.querySelector('h1')) return resolve();
      new MutationObserver(() => document.querySelector('h1') && resolve())
          .observe(document.body, {subtree: true, childList: true});
    });
    return {title: document.title, heading: document.querySelector('h1').textContent,
            version: await mirvak.invoke('plugin:app|version'),
            firstScript: performance.getEntriesByName('mirvak-first-script').length};)";

std::uint32_t big_endian_at(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

TEST_F(AppStartTest, ShowsTheProductAndTheAnswersOfItsCallsAndTakesAScreenshot) {
  auto app = start_driven();
  const Json page = app->evaluate(kSettledPage).value("value", Json());
  EXPECT_EQ(page["title"], "Mirvak AI Verovuzo");
  EXPECT_EQ(page["heading"], "Kasanıza giriş yapın");
  EXPECT_EQ(page["version"], MIRVAK_APP_VERSION);
  // The page's module script ran under the page's policy.
  EXPECT_EQ(page["firstScript"], 1);

  // For a person to look at: build/screenshots/main-window.png.
  const auto folder = std::filesystem::path(MIRVAK_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  const auto shot = folder / "main-window.png";
  std::filesystem::remove(shot);
  const Json answer = app->snapshot(shot);
  ASSERT_FALSE(answer.contains("error")) << answer.dump();
  std::ifstream file(shot, std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The IHDR chunk gives the image size: the window's configured 1440 x 900.
  EXPECT_EQ(big_endian_at(png, 16), 1440u);
  EXPECT_EQ(big_endian_at(png, 20), 900u);

  EXPECT_EQ(app->finish(), 0);
  EXPECT_EQ(app->stderr_text(), "");
}

// The X display the test runs on, and the application's top-level window on it.
class Display {
 public:
  Display() : display_(XOpenDisplay(nullptr)) {}
  ~Display() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  ::Display* get() const { return display_; }

  // The child of the root window that holds `window`.
  Window top_level_of(Window window) const {
    const Window root = DefaultRootWindow(display_);
    while (window != 0 && window != PointerRoot && window != root) {
      Window parent_root = 0;
      Window parent = 0;
      Window* children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display_, window, &parent_root, &parent, &children, &count)) return 0;
      if (children != nullptr) XFree(children);
      if (parent == root) return window;
      window = parent;
    }
    return 0;
  }

  // The mapped top-level window whose _NET_WM_PID is `pid`, or 0.
  Window window_of(pid_t pid) const {
    const Atom pid_atom = XInternAtom(display_, "_NET_WM_PID", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display_, children[i], &attributes) ||
          attributes.map_state != IsViewable) {
        continue;
      }
      Atom type = 0;
      int format = 0;
      unsigned long items = 0;
      unsigned long after = 0;
      unsigned char* value = nullptr;
      if (XGetWindowProperty(display_, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type,
                             &format, &items, &after, &value) == Success &&
          value != nullptr) {
        if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid) {
          found = children[i];
        }
        XFree(value);
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  Window focused_top_level() const {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return top_level_of(focus);
  }

 private:
  ::Display* display_;
};

TEST_F(AppStartTest, ASecondStartHandsOverBringsTheWindowForwardAndEndsWithZero) {
  auto first = start_driven();
  Display display;
  ASSERT_NE(display.get(), nullptr);
  const Window window = display.window_of(first->pid());
  ASSERT_NE(window, 0u) << "the first instance shows no window";

  // Someone else has the keyboard now.
  XSetInputFocus(display.get(), PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(display.get(), False);
  ASSERT_NE(display.focused_top_level(), window);

  // The second start ends once the first has served it, so its effects are visible now.
  EXPECT_EQ(testing::run_to_end(options(false, "second.stderr")), 0);
  EXPECT_EQ(display.focused_top_level(), window);
  EXPECT_EQ(display.window_of(first->pid()), window);

  // The first instance goes on as before.
  EXPECT_EQ(first->evaluate("return document.title").value("value", Json()), "Mirvak AI Verovuzo");
  EXPECT_EQ(first->finish(), 0);
  std::ifstream second_stderr(temp_.path() / "second.stderr");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(second_stderr), {}), "");
}

TEST_F(AppStartTest, AnUnusableDataFolderEndsTheStartWith101AndOneLine) {
  // A file where the data folder belongs.
  std::ofstream(temp_.path() / "data" / "ai.mirvak.desktop") << "not a folder";
  const auto start = options(false, "stderr.txt");
  EXPECT_EQ(testing::run_to_end(start), 101);
  std::ifstream in(start.stderr_file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // One line, naming the set-up and carrying the user's message of the Io error.
  const std::string expected_start = "error while setting up the application: Dosya hatası: ";
  EXPECT_TRUE(text.starts_with(expected_start)) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_TRUE(text.ends_with("\n")) << text;
}

TEST_F(AppStartTest, RestartStartsANewInstanceThatTakesOverTheClaim) {
  auto first = start_driven();
  // The page may call the restart; the process ends without answering.
  ASSERT_TRUE(first->start_script("mirvak.invoke('plugin:process|restart');"));
  EXPECT_EQ(first->wait_exit(), 0);

  // The new process inherited the automation pipes: it reports and answers on them.
  ASSERT_TRUE(first->wait_ready()) << first->stderr_text();
  EXPECT_EQ(first->evaluate("return mirvak.invoke('plugin:app|version')").value("value", Json()),
            MIRVAK_APP_VERSION);
  // It holds the claim now: a further start hands over to it.
  EXPECT_EQ(testing::run_to_end(options(false, "third.stderr")), 0);
  // Closing its input ends it; its output then ends too.
  first->finish();
  while (first->read_message()) {
  }
  // Both processes wrote to the same error stream.
  EXPECT_EQ(first->stderr_text(), "");
}

// The value of `name` in the environment the process `pid` was started with, or nullopt.
std::optional<std::string> start_environment_value(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  std::string entry;
  while (std::getline(in, entry, '\0')) {
    if (entry.starts_with(name + "=")) return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

// OpenMP reads its wait policy as it is loaded, before main: the running program must have been
// started with it, passive unless the user chose otherwise. OMP_DISPLAY_ENV has the library
// write what it took on standard error.
TEST_F(AppStartTest, OpenMpThreadsWaitPassivelyUnlessTheUserChoseHowTheyWait) {
  struct Case {
    std::optional<std::string> policy;
    std::optional<std::string> spin_count;
    std::optional<std::string> expected_policy;
    std::string expected_spins;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "PASSIVE", "0"},
      {"ACTIVE", std::nullopt, "ACTIVE", "30000000000"},
      {std::nullopt, "1000", std::nullopt, "1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy.value_or("-") + " " + c.spin_count.value_or("-"));
    std::unique_ptr<DrivenProcess> app;
    {
      testing::ScopedVariable policy("OMP_WAIT_POLICY", c.policy);
      testing::ScopedVariable spin_count("GOMP_SPINCOUNT", c.spin_count);
      testing::ScopedVariable display("OMP_DISPLAY_ENV", "VERBOSE");
      app = start_driven();
    }
    EXPECT_EQ(start_environment_value(app->pid(), "OMP_WAIT_POLICY"), c.expected_policy);
    EXPECT_EQ(start_environment_value(app->pid(), "GOMP_SPINCOUNT"), c.spin_count);
    EXPECT_EQ(app->finish(), 0);
    const std::string told = app->stderr_text();
    EXPECT_NE(told.find("GOMP_SPINCOUNT = '" + c.expected_spins + "'"), std::string::npos) << told;
    // One report: the library was loaded once, by the start that runs.
    EXPECT_EQ(told.find("OPENMP DISPLAY ENVIRONMENT BEGIN", told.find("END")), std::string::npos)
        << told;
  }
}

}  // namespace
}  // namespace mirvak
