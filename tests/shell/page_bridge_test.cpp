// The real shell window (WebKitGTK under Xvfb) with a test page and test commands.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "support/driven_process.h"
#include "support/process_memory.h"
#include "support/process_tree.h"
#include "support/temp_dir.h"

namespace mirvak {
namespace {

using testing::count_in_process_memory;
using testing::DrivenProcess;
using testing::web_process_of;

// Gives each test its own shell_test_host process and a fresh temporary directory. State inside
// the host, such as the gate opened by "release_held", therefore does not carry over from one test
// to the next.
class PageBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The error_code overload reports failure without throwing; a directory that could not be made
    // would have to show up through the host's start below.
    std::filesystem::create_directory(temp_.path() / "run", error_);
    // Runtime and data directories point into temp_, which keeps the host away from the desktop's
    // own and lets the dialog test read the recently-used list from a known place.
    host_ = std::make_unique<DrivenProcess>(DrivenProcess::Options{
        std::filesystem::path(MIRVAK_BINARY_DIR) / "tests" / "shell_test_host",
        {},
        {{"XDG_RUNTIME_DIR", (temp_.path() / "run").string()},
         {"XDG_DATA_HOME", (temp_.path() / "data").string()}},
        temp_.path() / "stderr.txt"});
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test talks to a host
    // that did not start.
    ASSERT_TRUE(host_->wait_ready()) << host_->stderr_text();
  }

  // The value the script's promise resolved with; fails the test on a script error.
  Json page_value(const std::string& script) {
    const Json answer = host_->evaluate(script);
    // Not fatal: after a script error the test goes on with whatever value the answer has, or
    // null. Tests that index into the result therefore often assert its shape first.
    EXPECT_FALSE(answer.contains("error")) << answer.dump();
    return answer.value("value", Json());
  }

  // Polls the page with `script` until it answers `expected`; false after a generous limit.
  bool page_answers(const std::string& script, const Json& expected) {
    // The limit is looked at between attempts, so one slow evaluate can run past it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < limit) {
      // Calls evaluate directly instead of page_value, because errors are expected while a page is
      // being replaced and must not fail the test. An answer without a value reads as null, so
      // null is no usable `expected`.
      if (host_->evaluate(script).value("value", Json()) == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }

  // Ends the page's web process as the system would kill it.
  void kill_web_process() {
    const pid_t web = web_process_of(host_->pid());
    // Guards the kill below: a pid of 0 or -1 would signal a whole group of processes instead of
    // one. The ASSERT returns from this helper only, not from the test that called it.
    ASSERT_GT(web, 0) << "no single web process below the shell";
    ASSERT_EQ(::kill(web, SIGKILL), 0);
    // Gone from the process table once the shell has reaped it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Ends when the old pid is no longer the one found, whether nothing or a new web process has
    // taken its place. Running out of time is not reported here; the callers' next checks have to
    // notice.
    while (web_process_of(host_->pid()) == web && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // A full round trip through invoke, so true means that the page, the bridge and the host's
  // dispatcher all work again, not merely that a document has loaded.
  bool page_is_back() {
    return page_answers("return await mirvak.invoke('echo', {value: 'geri'});", "geri");
  }

  // Members are destroyed in reverse order, so host_ goes before the temporary directory whose
  // paths it was given.
  testing::TempDir temp_;
  std::error_code error_;
  std::unique_ptr<DrivenProcess> host_;
};

TEST_F(PageBridgeTest, PolicyAdmitsHashedAndOwnScriptsAndBlocksAnUnhashedInlineScript) {
  // Module scripts run before the load event, so the flags are read only after it. The readyState
  // test is needed because a listener added once the page is complete would wait for an event that
  // has already passed. Comparing with true turns a flag that was not set into false instead of
  // leaving it out of the answer.
  const Json ran = page_value(R"(
      await new Promise((resolve) => (document.readyState === 'complete' ? resolve()
                                      : addEventListener('load', resolve)));
      return {hashed: window.hashedScriptRan === true, unhashed: window.unhashedScriptRan === true,
              classic: window.classicScriptRan === true, module: window.moduleScriptRan === true,
              bridge: typeof window.mirvak, violations: window.violations,
              origin: location.origin};)");
  EXPECT_EQ(ran["hashed"], true);
  // The page has two inline scripts and the policy lists the hash of the first. Exactly one
  // violation is expected below, so a block of any other script would show as an extra entry.
  EXPECT_EQ(ran["unhashed"], false);
  EXPECT_EQ(ran["classic"], true);
  EXPECT_EQ(ran["module"], true);
  // The bridge is injected by the shell, outside the page's policy.
  EXPECT_EQ(ran["bridge"], "object");
  // CSP level 3 reports the effective directive of a script element.
  EXPECT_EQ(ran["violations"], Json::array({"script-src-elem"}));
  EXPECT_EQ(ran["origin"], "mirvak://localhost");
}

TEST_F(PageBridgeTest, AssetsAreServedByPathWithThePageForEveryUnknownPath) {
  struct Case {
    const char* label;
    const char* path;
    const char* content_type;  // prefix
    const char* policy;        // the Content-Security-Policy header, or null for none
    const char* body_part;
  };
  // The host's policy with its page's one admitted inline script, byte for byte.
  const char* page_policy =
      "default-src 'self'; script-src 'self' "
      "'sha256-x9LYBGgYIja+V70nzDR2BGyBOfHTXql2pHxfrQJRb64='; "
      "connect-src 'self'";
  // "%61" is the letter a, so "/cl%61ssic.js" must be decoded to "/classic.js" before the lookup.
  // Undecoded, it would be an unknown path and would bring the HTML page instead, which the type
  // and body checks would catch.
  const Case cases[] = {
      {"the page by name", "/index.html", "text/html", page_policy, "shell test page"},
      {"the origin's root", "/", "text/html", page_policy, "shell test page"},
      {"an unknown path", "/settings/profile", "text/html", page_policy, "shell test page"},
      {"a script", "/classic.js", "text/javascript", nullptr, "classicScriptRan"},
      {"a percent-encoded name", "/cl%61ssic.js", "text/javascript", nullptr, "classicScriptRan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The path goes unescaped into a single-quoted script string, so a case's path must not hold a
    // quote or a backslash.
    const Json got = page_value(std::string("const response = await fetch('") + c.path + R"(');
        return {status: response.status, type: response.headers.get('content-type'),
                policy: response.headers.get('content-security-policy'),
                body: await response.text()};)");
    EXPECT_EQ(got["status"], 200);
    EXPECT_TRUE(got["type"].get<std::string>().starts_with(c.content_type)) << got.dump();
    // A missing header reads as null in the page and arrives as JSON null, which is how the script
    // cases check that no policy is sent.
    EXPECT_EQ(got["policy"], c.policy ? Json(c.policy) : Json(nullptr)) << got.dump();
    EXPECT_NE(got["body"].get<std::string>().find(c.body_part), std::string::npos) << got.dump();
  }
}

TEST_F(PageBridgeTest, CommandsResolveWithTheirAnswerOrRejectWithTheErrorText) {
  struct Case {
    const char* label;
    const char* command;
    // Pasted into the script as an expression, so a case can also build its value in the page, as
    // the ones with JSON.parse do.
    const char* arguments;  // JSON, or "undefined"
    bool resolves;
    const char* answer;          // JSON of the resolved value, or the rejection text
    const char* kind = "other";  // the rejection's kind
  };
  // Two pairs show the order of the checks. "plugin:updater|check" is permitted but has no
  // handler, so it ends in "not found", while "plugin:dialog|open" is stopped at the permissions.
  // For depth, 62 arrays inside the arguments object make 63 levels, within the 64 named in the
  // refusal, and 200 are well over it. Lone surrogate halves are each replaced by U+FFFD, while a
  // proper pair passes unchanged.
  const Case cases[] = {
      {"an event-loop command", "echo", R"({"value": {"ad": "Işıl Çağrı", "n": [1, 2.5, null]}})",
       true, R"({"ad":"Işıl Çağrı","n":[1,2.5,null]})"},
      {"a task on a worker thread", "echo_task", R"({"value": "görev"})", true, R"("görev")"},
      {"an answer shaped like a refusal", "echo_task",
       R"({"value": {"message": "disk dolu", "kind": "io"}})", true,
       R"({"message": "disk dolu", "kind": "io"})"},
      {"an answer holding the key answer", "echo", R"({"value": {"answer": [null]}})", true,
       R"({"answer": [null]})"},
      {"an answer of null", "echo_task", R"({"value": null})", true, "null"},
      {"an answer with escapes and a line break", "echo", R"({"value": "\"}\\\n\u2028\u0000son"})",
       true, R"("\"}\\\n\u2028\u0000son")"},
      {"half an emoji becomes U+FFFD", "echo",
       R"({"value": ["a\ud83d", "\ude00b", "\ud83d\ude00"]})", true,
       R"(["a\ufffd", "\ufffdb", "\ud83d\ude00"])"},
      {"a command without an answer", "fail", R"({"text": "sohbet bulunamadı"})", false,
       "sohbet bulunamadı"},
      {"a failing task", "fail_task", R"({"text": "disk dolu"})", false, "Dosya hatası: disk dolu",
       "io"},
      {"a missing argument", "echo", "undefined", false,
       "command echo: argument value: the key is missing"},
      {"an unknown command", "no_such_command", "{}", false, "command no_such_command not found"},
      {"a name that differs in case", "Echo", R"({"value": 1})", false, "command Echo not found"},
      {"an allowed shell command", "plugin:app|version", "{}", true, R"("9.8.7")"},
      {"a shell command outside the permissions", "plugin:dialog|open", "{}", false,
       "Command plugin:dialog|open not allowed by ACL"},
      {"process exit is not granted", "plugin:process|exit", "{}", false,
       "Command plugin:process|exit not allowed by ACL"},
      {"an allowed plugin that is not registered", "plugin:updater|check", "{}", false,
       "Command plugin:updater|check not found"},
      {"arguments nested too deep", "echo",
       "{value: JSON.parse('['.repeat(200) + ']'.repeat(200))}", false,
       "komut argümanları en fazla 64 düzey iç içe olabilir"},
      {"arguments nested as deep as allowed", "echo",
       "{value: JSON.parse('['.repeat(62) + ']'.repeat(62))}", true,
       "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"
       "]"
       "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The page turns both outcomes into an object with one key. A rejection thus reaches the test
    // as data, where page_value would otherwise count it as a script error, and an answer that
    // itself looks like an error stays distinguishable.
    const Json got =
        page_value(std::string("try { return {resolved: await mirvak.invoke('") + c.command +
                   "', " + c.arguments + ")}; } catch (e) { return {rejected: e}; }");
    if (c.resolves) {
      ASSERT_TRUE(got.contains("resolved")) << got.dump();
      // Compared as parsed values, so spacing and the choice between escapes and plain letters in
      // the table do not matter.
      EXPECT_EQ(got["resolved"], Json::parse(c.answer));
    } else {
      ASSERT_TRUE(got.contains("rejected")) << got.dump();
      EXPECT_EQ(got["rejected"]["message"], std::string(c.answer));
      EXPECT_EQ(got["rejected"]["kind"], std::string(c.kind)) << got.dump();
    }
  }
}

// The first call waits on the host's gate while 20 echoes and one refusal are answered, then
// "release_held" opens it. The calls in between run on the event loop, so they do not need the
// worker that is held.
TEST_F(PageBridgeTest, ALateAnswerReachesItsCallAfterLaterCallsWereAnswered) {
  // `late` must not be awaited before "release_held": the script would wait for an answer that
  // only its own later call can set free. The refusal is caught into a value so that it does not
  // end the script early.
  const Json got = page_value(R"(
      const late = mirvak.invoke('echo_when_released', {value: {ad: 'Işıl', n: 1}});
      const quick = [];
      for (let i = 0; i < 20; ++i) quick.push(await mirvak.invoke('echo', {value: i}));
      const refused = await mirvak.invoke('fail', {text: 'sohbet bulunamadı'}).catch((e) => e);
      await mirvak.invoke('release_held');
      return {late: await late, quick, refused};)");
  EXPECT_EQ(got["late"], Json::parse(R"({"ad": "Işıl", "n": 1})"));
  // Fatal, so that the loop below does not index past a shorter answer.
  ASSERT_EQ(got["quick"].size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(got["quick"][i], i);
  EXPECT_EQ(got["refused"]["message"], "sohbet bulunamadı");
  EXPECT_EQ(got["refused"]["kind"], "other");
}

TEST_F(PageBridgeTest, EventsEmittedFromAWorkerThreadArriveInOrder) {
  // The listener is in place before "emit_ticks" is invoked, so the first tick cannot be missed.
  // The promise settles on the 300th event, not on the command's answer, and a failing command
  // rejects it.
  const Json got = page_value(R"(
      const received = [];
      const count = 300;
      await new Promise((resolve, reject) => {
        const stop = mirvak.listen('tick', (payload) => {
          received.push(payload);
          if (received.length === count) { stop(); resolve(); }
        });
        mirvak.invoke('emit_ticks', {count}).catch(reject);
      });
      return received;)");
  ASSERT_TRUE(got.is_array());
  ASSERT_EQ(got.size(), 300u);
  for (int i = 0; i < 300; ++i) {
    // Asserted rather than expected: after one lost or swapped event the following ones would all
    // differ too, and the first index tells enough.
    ASSERT_EQ(got[i]["n"], i) << "event " << i;
    ASSERT_EQ(got[i]["text"], "sıra " + std::to_string(i)) << "event " << i;
  }
}

TEST_F(PageBridgeTest, APageThatFallsBehindGetsTheLatestChatStreamAndEveryOtherEvent) {
  // 500 rounds emit 1000 chat-stream events and 50 ticks: a tick follows rounds 9, 19 and so on to
  // 499, numbered 0 to 49. The empty loop holds the page's only script thread for 1.5 seconds so
  // that events pile up. The command's answer does not prove that they were all delivered, hence
  // the poll every 10 ms for the last text of both conversations and the full number of ticks.
  const Json got = page_value(R"(
      const got = {a: [], b: [], ticks: []};
      const stops = [mirvak.listen('chat-stream', (p) => got[p.conversationId].push(p.text)),
                     mirvak.listen('tick', (p) => got.ticks.push(p.n))];
      const answered = mirvak.invoke('emit_streams', {count: 500});
      // Busy while the core emits: the page takes nothing meanwhile.
      const until = Date.now() + 1500;
      while (Date.now() < until) {}
      await answered;
      await new Promise((resolve) => {
        const look = () => (got.a.at(-1) === 'a 499' && got.b.at(-1) === 'b 499' &&
                            got.ticks.length === 50 ? resolve() : setTimeout(look, 10));
        look();
      });
      stops.forEach((stop) => stop());
      return got;)");
  ASSERT_TRUE(got.is_object()) << got.dump();
  for (const char* conversation : {"a", "b"}) {
    const auto texts = got[conversation].get<std::vector<std::string>>();
    // Without the replacement the page would take all 500, one by one.
    EXPECT_LT(texts.size(), 100u) << conversation;
    std::vector<int> numbers;
    // Drops the conversation's letter and the space: "a 499" gives 499.
    for (const auto& text : texts) numbers.push_back(std::stoi(text.substr(2)));
    // Texts may be skipped but must not go backwards, which would show an older text replacing a
    // newer one.
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << got[conversation].dump();
  }
  std::vector<int> ticks(50);
  std::iota(ticks.begin(), ticks.end(), 0);
  // Compared as a whole list, so a tick that is lost, doubled or out of order fails.
  EXPECT_EQ(got["ticks"].get<std::vector<int>>(), ticks);
}

TEST_F(PageBridgeTest, NativeDialogsAnswerTheTaskThatShowedThem) {
  const auto folder = temp_.path() / "Belgeler";
  std::filesystem::create_directories(folder);
  for (const char* name : {"dava.pdf", "TEBLİĞ.UDF", "not.txt"})
    std::ofstream(folder / name) << name;
  // Spaces, parentheses and a Turkish letter test the way back of a path. The file is not created;
  // the command only answers with the chosen name.
  const std::string save_to = (folder / "Dilekçe (son).docx").string();

  struct Case {
    const char* label;
    const char* call;  // the page's call, kept as a promise while the dialog is open
    Json answer;       // what the person does
    const char* title;
    Json result;
  };
  const Case cases[] = {
      {"a file with Turkish letters and an upper-case extension",
       "mirvak.invoke('pick_files', {title: 'Dosya ekle'})",
       Json{{"accept", {(folder / "TEBLİĞ.UDF").string()}}}, "Dosya ekle",
       Json::array({(folder / "TEBLİĞ.UDF").string()})},
      {"an open dialog cancelled", "mirvak.invoke('pick_files', {title: 'Dosya ekle'})",
       Json{{"cancel", true}}, "Dosya ekle", Json::array()},
      {"a save path", "mirvak.invoke('pick_save_path', {title: 'Dışa aktar'})",
       Json{{"accept", {save_to}}}, "Dışa aktar", Json(save_to)},
      {"a save dialog cancelled", "mirvak.invoke('pick_save_path', {title: 'Dışa aktar'})",
       Json{{"cancel", true}}, "Dışa aktar", Json(nullptr)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Stores the promise and returns null at once. Awaiting it here would block the test before
    // answer_dialog could close the dialog that the promise waits for.
    page_value(std::string("window.pendingDialog = ") + c.call + "; return null;");
    const Json shown = host_->answer_dialog(c.answer);
    ASSERT_FALSE(shown.contains("error")) << shown.dump();
    // The value is the title of the dialog that was answered, which ties it to the call just made.
    EXPECT_EQ(shown["value"], c.title);
    // A cancelled open dialog gives an empty list, a cancelled save dialog null.
    EXPECT_EQ(page_value("return await window.pendingDialog;"), c.result);
  }
  // The chosen paths stay out of the desktop's list of recently used files.
  const auto recent = temp_.path() / "data" / "recently-used.xbel";
  // If the list was never written, the stream fails to open and `listed` stays empty, which passes
  // as it should. The folder's name is part of every path chosen above and is plain ASCII, so it
  // would appear unchanged even where the list escapes its file addresses.
  std::ifstream in(recent);
  const std::string listed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(listed.find("Belgeler"), std::string::npos) << listed;
}

TEST_F(PageBridgeTest, NoWholeCallHoldingASecretStaysInTheShellOnceItIsAnswered) {
  // A phrase of 24 words, built in the page from escapes: the script's text, which the shell
  // reads as UTF-8, never holds it. WebKit keeps a text with such letters as UTF-16, so every
  // UTF-8 copy of the call in the shell's memory is one of ours.
  const auto call = [&](const std::string& command, const std::string& first_word) {
    // Six words repeated four times make the 24. On a rejection only the length of the message is
    // returned, because the message itself would carry the text back through the automation
    // channel and add copies of it.
    return page_value("const words = ['" + first_word +
                      R"(', 'g\u00fcne\u015f', '\u0131l\u0131k', '\u00e7i\u00e7ek', '\u015feker',
                        '\u00f6rnek'];
        const text = Array.from({length: 24}, (_, i) => words[i % words.length]).join(' ');
        try { return await mirvak.invoke(')" +
                      command + "', {text}); } catch (e) { return e.message.length; }");
  };
  EXPECT_EQ(call("take_secret", R"(a\u011fa\u00e7)"), Json(nullptr));
  // A text that is no secret: its error text is kept, so the scan must see it.
  EXPECT_NE(call("fail", R"(k\u00f6pr\u00fc)"), Json(nullptr));
  // Further traffic before the scan, so that it shows what the shell goes on holding and not just
  // its most recent call.
  for (int i = 0; i < 5; ++i) page_value("return await mirvak.invoke('echo', {value: 1});");

  // The control for the check that follows: a count of zero means something only if the same scan
  // finds a text known to be kept. The secret is then searched with its JSON key in front, so a
  // match is a piece of the call and not the bare phrase.
  const auto plain = count_in_process_memory(host_->pid(), "köprü güneş ılık");
  ASSERT_TRUE(plain.has_value()) << "the shell's memory cannot be read";
  EXPECT_GT(*plain, 0u) << "the scan does not see what the shell keeps";
  // The call's text as the page sent it, in any copy made of it whole.
  EXPECT_EQ(count_in_process_memory(host_->pid(), R"("text":"ağaç güneş ılık)"), 0u);
}

TEST_F(PageBridgeTest, APageWhoseWebProcessEndsIsLoadedAgainAndAnswers) {
  // A call of the page that dies, answered only after the new page is there.
  page_value("window.late = mirvak.invoke('echo_when_released', {value: 'eski'}); return null;");
  // And an event under way to it: the page is busy while ticks are emitted to it.
  page_value(
      "setTimeout(() => { mirvak.invoke('emit_ticks', {count: 20});"
      "  const until = Date.now() + 10000; while (Date.now() < until) {} }, 0); return null;");
  // Time for the timer to fire and the page to enter its busy loop. That loop lasts 10 seconds, so
  // the process is killed while events are still waiting for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Taken before the kill, to show afterwards that another process answers and not the old one.
  const pid_t first = web_process_of(host_->pid());
  kill_web_process();
  ASSERT_TRUE(page_is_back()) << host_->stderr_text();
  EXPECT_NE(web_process_of(host_->pid()), first);
  EXPECT_EQ(page_value("return location.href;"), "mirvak://localhost/index.html");
  // The late answer goes to the dead page's reply, which drops it; the new page goes on.
  EXPECT_EQ(page_value("await mirvak.invoke('release_held');"
                       "return await mirvak.invoke('echo_task', {value: 'yeni'});"),
            "yeni");
  // One more call after the late answer was released, to show that it left the bridge working.
  EXPECT_EQ(page_value("return await mirvak.invoke('echo', {value: 'yine'});"), "yine");
  // Events reach the new page: the delivery the old one never finished does not hold them.
  EXPECT_EQ(page_value(R"(
      const received = [];
      await new Promise((resolve, reject) => {
        const stop = mirvak.listen('tick', (payload) => {
          received.push(payload.n);
          if (received.length === 3) { stop(); resolve(); }
        });
        mirvak.invoke('emit_ticks', {count: 3}).catch(reject);
      });
      return received;)"),
            Json::parse("[0,1,2]"));
}

TEST_F(PageBridgeTest, AWebProcessThatEndsAgainRightAfterItsReloadGivesTheErrorPage) {
  // The first end must lead to a working page again; only then does the second kill test an end
  // that follows a reload.
  kill_web_process();
  ASSERT_TRUE(page_is_back()) << host_->stderr_text();
  kill_web_process();
  // The test page has no h1, so the query gives null until the error page is there and the match
  // cannot come from a reloaded test page.
  ASSERT_TRUE(page_answers("return document.querySelector('h1')?.textContent ?? null;",
                           "Uygulamanın sayfası kapandı"))
      << host_->stderr_text();
  const Json shown = page_value("return document.body.innerText;");
  EXPECT_NE(shown.get<std::string>().find("uygulamayı kapatıp yeniden başlatın"), std::string::npos)
      << shown;
  // No script of the page runs there.
  EXPECT_EQ(page_value("return document.scripts.length;"), 0);
  // Kept in the build's directory and not in temp_, so the picture outlives the test and can be
  // looked at.
  const auto screenshots = std::filesystem::path(MIRVAK_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(screenshots, error_);
  EXPECT_FALSE(host_->snapshot(screenshots / "web_process_ended_twice.png").contains("error"));
}

}  // namespace
}  // namespace mirvak
