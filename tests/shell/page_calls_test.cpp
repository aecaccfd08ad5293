// The checks and routing of the page's calls, without a window.
#include "shell/page_calls.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "base/json_text.h"
#include "support/recording_responder.h"

namespace mirvak {
namespace {

using namespace std::string_literals;
using testing::RecordingResponder;

// Records what the shell's own plugin "updater" is asked; answers with the command's name.
class RecordingPlugin final : public ShellPlugin {
 public:
  // Keeps a reference to the test's own vector, so what call() records stays readable after the
  // plugin itself has been moved into PageCalls.
  explicit RecordingPlugin(std::vector<std::pair<std::string, Json>>& calls) : calls_(calls) {}
  std::string name() const override { return "updater"; }
  void call(std::string_view command, const Json& arguments,
            std::shared_ptr<Responder> responder) override {
    // Recording comes before the answer, and the arguments arrive as parsed Json. The answer is a
    // JSON string: "check" is resolved as the text "\"check\"", quotes included.
    calls_.emplace_back(std::string(command), arguments);
    responder->resolve(Json(std::string(command)).dump());
  }

 private:
  std::vector<std::pair<std::string, Json>>& calls_;
};

// Holds one PageCalls with faked process control. Each test gets a new fixture from the framework,
// so plugins, counters and the exit status never carry over between tests.
class PageCallsTest : public ::testing::Test {
 protected:
  // The member initializers have already run here, so calls_ was built while config_ was still
  // unfilled. The version and name cases pass only because PageCalls sees the values set in this
  // body when a call is served.
  PageCallsTest() {
    config_.product_name = "Shell Test";
    config_.version = "9.8.7";
    config_.identifier = "ai.mirvak.shell-test";
    config_.window.label = "main";
    const PermissionEntry main_only{{"main"}, true};
    const PermissionEntry any_page{{"*"}, false};
    // "plugin:app|other" and "plugin:notes|list" are granted although nothing answers them, so
    // that a test gets past the permission check and meets "not found". "plugin:dialog|open" is
    // granted to "settings" while the window's label is "main", and "plugin:app|license" is left
    // out entirely; both must end in the ACL rejection.
    config_.page_permissions = PagePermissions({{"plugin:app|version", main_only},
                                                {"plugin:app|name", main_only},
                                                {"plugin:app|identifier", main_only},
                                                {"plugin:app|other", main_only},
                                                {"plugin:process|exit", main_only},
                                                {"plugin:process|restart", main_only},
                                                {"plugin:updater|check", any_page},
                                                {"plugin:notes|list", main_only},
                                                {"plugin:dialog|open", {{"settings"}, true}}});
    // The application's one command "echo" answers its arguments.
    calls_.set_handler([](CommandCall call) {
      // False means the command is unknown here. The responder must stay untouched in that case,
      // because PageCalls then rejects the call itself with "command ... not found".
      if (call.name != "echo") return false;
      call.responder->resolve(call.arguments.dump());
      return true;
    });
  }

  // Serves `text` as a message of the application's own page (or of another one).
  RecordingResponder::Answer serve(const std::string& text, bool local = true) {
    // A new responder per message lets the count below prove that this one message was answered
    // exactly once, neither dropped nor answered twice.
    auto responder = std::make_shared<RecordingResponder>();
    calls_.serve(text, local, responder);
    EXPECT_EQ(responder->count(), 1) << text;
    // The fallback keeps a missing answer from being dereferenced. Its text is itself valid JSON,
    // so callers that parse it fail on the comparison instead of on a parse exception.
    return responder->wait().value_or(
        RecordingResponder::Answer{false, "\"unanswered\"", {}, "other"});
  }

  // Must stay declared before calls_: members are initialized in this order, and the initializer
  // of calls_ takes config_.
  AppConfig config_;
  // Empty until an exit is asked for, which lets a test tell "no exit" from "exit with 0".
  std::optional<int> exit_status_;
  // When set, the faked restart fails with this error; when empty, it reports success.
  std::optional<AppError> restart_failure_;
  int restarts_ = 0;
  PageCalls calls_{config_,
                   PageCalls::ProcessControl{[this]() -> Result<void> {
                                               // Counted before the failure is looked at, so a
                                               // restart that fails is counted too.
                                               ++restarts_;
                                               if (restart_failure_) {
                                                 return *restart_failure_;
                                               }
                                               return ok();
                                             },
                                             [this](int status) { exit_status_ = status; }}};
};

TEST_F(PageCallsTest, AnswersEachCallOrRejectsItWithItsText) {
  std::vector<std::pair<std::string, Json>> plugin_calls;
  ASSERT_TRUE(calls_.register_plugin(std::make_unique<RecordingPlugin>(plugin_calls)));
  struct Case {
    const char* label;
    std::string message;
    bool resolves;
    std::string answer;  // JSON of the resolved value, or the rejection text
  };
  // 200 levels are far beyond the limit of 64 named in the rejection text.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  // 62 arrays inside the object of "args" make 63 levels, and 64 with the message's own object
  // around them.
  const std::string deepest = std::string(62, '[') + std::string(62, ']');
  const Case cases[] = {
      {"a command with its arguments", R"({"command":"echo","args":{"ad":"Işıl"}})", true,
       R"({"ad":"Işıl"})"},
      {"a command without arguments", R"({"command":"echo"})", true, "{}"},
      {"half an emoji becomes U+FFFD", R"({"command":"echo","args":["a\ud83d","\ude00b"]})", true,
       R"(["a\ufffd","\ufffdb"])"},
      {"arguments nested as deep as allowed", R"({"command":"echo","args":{"v":)" + deepest + "}}",
       true, R"({"v":)" + deepest + "}"},
      {"arguments nested too deep", R"({"command":"echo","args":{"v":)" + deep + "}}", false,
       "komut argümanları en fazla 64 düzey iç içe olabilir"},
      {"no JSON", "echo", false, "invalid command message"},
      {"no object", R"(["echo"])", false, "invalid command message"},
      {"no command", R"({"args":{}})", false, "invalid command message"},
      {"a command that is no text", R"({"command":5})", false, "invalid command message"},
      {"an unknown command", R"({"command":"no_such_command"})", false,
       "command no_such_command not found"},
      {"the version", R"({"command":"plugin:app|version"})", true, R"("9.8.7")"},
      {"the name", R"({"command":"plugin:app|name"})", true, R"("Shell Test")"},
      {"the identifier", R"({"command":"plugin:app|identifier"})", true,
       R"("ai.mirvak.shell-test")"},
      {"a registered plugin", R"({"command":"plugin:updater|check","args":{"n":1}})", true,
       R"("check")"},
      {"an allowed app command that does not exist", R"({"command":"plugin:app|other"})", false,
       "Command plugin:app|other not found"},
      {"an allowed plugin that is not registered", R"({"command":"plugin:notes|list"})", false,
       "Command plugin:notes|list not found"},
      {"a shell command outside the permissions", R"({"command":"plugin:app|license"})", false,
       "Command plugin:app|license not allowed by ACL"},
      {"a shell command granted to another window", R"({"command":"plugin:dialog|open"})", false,
       "Command plugin:dialog|open not allowed by ACL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto answer = serve(c.message);
    EXPECT_EQ(answer.resolved, c.resolves) << answer.json;
    if (c.resolves) {
      EXPECT_EQ(Json::parse(answer.json), Json::parse(c.answer));
    } else {
      // A rejection is a JSON string, so the expected plain text is wrapped in Json before
      // comparing.
      EXPECT_EQ(Json::parse(answer.json), Json(c.answer));
      EXPECT_EQ(answer.kind, "other");
    }
  }
  // Of all the cases just one may reach the plugin. A second entry would mean that a refused or
  // unknown command was routed to it.
  EXPECT_EQ(plugin_calls, (std::vector<std::pair<std::string, Json>>{{"check", Json{{"n", 1}}}}));
  EXPECT_FALSE(exit_status_.has_value());
  EXPECT_EQ(restarts_, 0);
}

TEST_F(PageCallsTest, ARemotePageReachesOnlyTheShellCommandsGrantedToAnyPage) {
  std::vector<std::pair<std::string, Json>> plugin_calls;
  ASSERT_TRUE(calls_.register_plugin(std::make_unique<RecordingPlugin>(plugin_calls)));
  // The same command resolves for the local page in the test above; only the `local` argument
  // differs here.
  EXPECT_EQ(serve(R"({"command":"plugin:app|version"})", false).json,
            Json("Command plugin:app|version not allowed by ACL").dump());
  EXPECT_TRUE(serve(R"({"command":"plugin:updater|check"})", false).resolved);
}

TEST_F(PageCallsTest, ProcessCommandsReachTheEventLoop) {
  // These calls bypass the fixture's serve(), which expects one answer per message, while a
  // successful exit or restart gives none.
  auto responder = std::make_shared<RecordingResponder>();
  calls_.serve(R"({"command":"plugin:process|exit","args":{"code":3}})", true, responder);
  EXPECT_EQ(exit_status_, 3);
  calls_.serve(R"({"command":"plugin:process|exit","args":{"code":"3"}})", true, responder);
  // The status was 3 before this call, so 0 shows that the text "3" was neither converted nor
  // ignored.
  EXPECT_EQ(exit_status_, 0) << "a code that is no integer ends with 0";
  // A started restart ends the process: the page gets no answer.
  calls_.serve(R"({"command":"plugin:process|restart"})", true, responder);
  EXPECT_EQ(restarts_, 1);
  // The responder is shared by the three calls above, so this covers both exits and the restart.
  EXPECT_EQ(responder->count(), 0);

  // From here on the restart fails, the process lives on and the page must hear about it, so
  // serve() with its check for one answer fits again.
  restart_failure_ = AppError::io("No such file or directory (2)");
  const auto failed = serve(R"({"command":"plugin:process|restart"})");
  EXPECT_FALSE(failed.resolved);
  EXPECT_EQ(Json::parse(failed.json), "Dosya hatası: No such file or directory (2)");
  EXPECT_EQ(failed.kind, "io");
}

TEST_F(PageCallsTest, ACallWithANulAndMoreTextIsRefusedAndNothingElseChanges) {
  // The library's parse stopped at the NUL, so the call before it was served.
  for (const std::string& text :
       {R"({"command":"echo","args":{"a":1}})"s + '\0' + "garbage", R"({"command":"echo"})"s + '\0',
        R"({"command":"echo","args":{"a":"x)"s + '\0' + R"("}})"}) {
    // PrintToString writes the NUL as an escape, so the trace shows the whole text rather than
    // ending at the NUL.
    SCOPED_TRACE(::testing::PrintToString(text));
    const auto answer = serve(text);
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(Json::parse(answer.json), "invalid command message");
  }

  // Old rule against new over calls with one byte put in at every place: only texts that hold a
  // raw NUL are answered differently.
  const std::string base = R"({"command":"echo","args":{"ad":"Işıl","n":[1,2.5,null],"ad":true}})";
  int compared = 0;
  int differing = 0;
  // The bound is inclusive so that a byte is also appended after the last brace. Places are
  // counted in bytes, so some insertions split a two-byte letter such as "ş" and leave ill-formed
  // UTF-8.
  for (std::size_t at = 0; at <= base.size(); ++at) {
    for (const char inserted : {'\0', ' ', '}', ']', '"', ',', ':', 'x', '1', '\n'}) {
      std::string text = base;
      text.insert(at, 1, inserted);
      // The old rule: the library's parse of the text with ill-formed pieces replaced.
      const Json old = Json::parse(with_lone_surrogates_replaced(text), nullptr, false);
      // A failed parse yields a discarded value instead of throwing, and is_object() is false for
      // it. That test has to come first, before the value is searched for "command".
      const bool old_serves =
          old.is_object() && old.contains("command") && old["command"] == Json("echo");
      const auto answer = serve(text);
      ++compared;
      if (answer.resolved != old_serves) {
        ++differing;
        EXPECT_EQ(inserted, '\0') << ::testing::PrintToString(text);
        // A difference may go one way only: a call that used to be served is now refused, never
        // the reverse.
        EXPECT_TRUE(old_serves);
      } else if (answer.resolved) {
        // An insertion can spoil the key itself, as in "axrgs"; the call then counts as one
        // without arguments and must echo {}. The base text also repeats the key "ad", so both
        // sides must settle a duplicate alike.
        const Json arguments = old.contains("args") ? old.at("args") : Json::object();
        EXPECT_EQ(Json::parse(answer.json), arguments) << ::testing::PrintToString(text);
      }
    }
  }
  // Ten bytes at size() + 1 places; this guards against the loops silently covering less.
  EXPECT_EQ(compared, 10 * static_cast<int>(base.size() + 1));
  // Only the NUL after the last brace: anywhere else the old parse also failed, meeting the NUL
  // as the end of an unfinished call or as a raw control character within a string.
  EXPECT_EQ(differing, 1);
}

TEST_F(PageCallsTest, BuiltInAndRepeatedPluginNamesAreRefused) {
  std::vector<std::pair<std::string, Json>> plugin_calls;
  EXPECT_TRUE(calls_.register_plugin(std::make_unique<RecordingPlugin>(plugin_calls)));
  EXPECT_FALSE(calls_.register_plugin(std::make_unique<RecordingPlugin>(plugin_calls)));
  // A plugin with a name of choice. Its call() can stay empty because the test never serves a call
  // to it.
  struct Named final : ShellPlugin {
    explicit Named(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    void call(std::string_view, const Json&, std::shared_ptr<Responder>) override {}
    std::string name_;
  };
  // Nothing was registered under these names, so a refusal at the first attempt shows that
  // PageCalls reserves them itself.
  for (const char* name : {"app", "process"}) {
    auto refused = calls_.register_plugin(std::make_unique<Named>(name));
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(app_error_message(refused.error()),
              std::string("plugin ") + name + " is registered already");
  }
}

}  // namespace
}  // namespace mirvak
