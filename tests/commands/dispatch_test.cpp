/*
 * Follows a command from its entry in the table to its one answer: the name is matched, the
 * arguments are decoded in declared order, the body runs on the event loop or in a task, and its
 * result reaches the responder as JSON text. The tests register small commands of their own, so
 * each step can be seen apart from the real commands. They also cover what goes wrong around a
 * body: a thread that can't be started, an exception under the vault lock, and a dispatcher that
 * has no state yet.
 */
#include "commands/dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "commands/arguments.h"
#include "commands/with_open_vault.h"
#include "support/command_harness.h"
#include "support/dispatch_call.h"
#include "support/fake_shell.h"
#include "support/recording_responder.h"
#include "support/temp_dir.h"

namespace mirvak {
namespace {

using testing::RecordingResponder;

class DispatchTest : public testing::CommandHarness {
 protected:
  // Calls `name` with `arguments` and waits for its answer.
  RecordingResponder::Answer call(const std::string& name, Json arguments) {
    return testing::dispatch_and_wait(dispatcher_, name, std::move(arguments));
  }
};

// Echoes what the decoder produced, so the table can check values and absences.
template <class Arg>
void add_echo(CommandTable& table, const std::string& name, Arg arg) {
  // The body's parameter is Arg::type, the type the decoder delivers, so a mismatch between an
  // argument kind and its value type fails to compile.
  table.add(
      name, Runs::EventLoop,
      [](CommandContext&, typename Arg::type value) -> Result<Json> {
        // The branch is chosen at compile time, because the optional branch uses has_value and
        // operator*, which the plain types don't have.
        if constexpr (std::is_same_v<typename Arg::type, Json>) {
          return Json::object({{"value", value}});
        } else if constexpr (requires { value.has_value(); }) {
          // An empty optional answers under another key, so it can't be confused with a decoded
          // null: {"v":null} gives {"none":true} for an optional kind but {"value":null} for
          // JsonArg.
          return value ? Json::object({{"value", *value}}) : Json::object({{"none", true}});
        } else {
          return Json::object({{"value", value}});
        }
      },
      arg);
}

TEST_F(DispatchTest, DecodesEachArgumentKind) {
  add_echo(table_, "echo_text", TextArg{"v"});
  add_echo(table_, "echo_optional_text", OptionalTextArg{"v"});
  add_echo(table_, "echo_u32", U32Arg{"v"});
  add_echo(table_, "echo_i64", I64Arg{"v"});
  add_echo(table_, "echo_optional_i64", OptionalI64Arg{"v"});
  add_echo(table_, "echo_optional_u16", OptionalU16Arg{"v"});
  add_echo(table_, "echo_json", JsonArg{"v"});

  struct Case {
    const char* command;
    const char* arguments;  // JSON text of the arguments object
    const char* answer;     // expected JSON answer, or null when the call must be rejected
  };
  // Integer rows sit on both sides of each limit: 4294967295 passes as u32, while 4294967296 must
  // be refused and not wrap to 0. The numbers 5.0 and 1e2 are whole, but JSON parsing makes them
  // floating point, so the integer kinds refuse them. Optional kinds take an absent key or null as
  // none, yet still refuse a value of the wrong type.
  const Case cases[] = {
      {"echo_text", R"({"v":""})", R"({"value":""})"},
      {"echo_text", R"({"v":"Ahmet Yılmaz"})", R"({"value":"Ahmet Yılmaz"})"},
      {"echo_text", R"({})", nullptr},
      {"echo_text", R"({"v":null})", nullptr},
      {"echo_text", R"({"v":5})", nullptr},
      {"echo_optional_text", R"({})", R"({"none":true})"},
      {"echo_optional_text", R"({"v":null})", R"({"none":true})"},
      {"echo_optional_text", R"({"v":"x"})", R"({"value":"x"})"},
      {"echo_optional_text", R"({"v":5})", nullptr},
      {"echo_optional_text", R"({"v":[]})", nullptr},
      {"echo_u32", R"({"v":0})", R"({"value":0})"},
      {"echo_u32", R"({"v":4294967295})", R"({"value":4294967295})"},
      {"echo_u32", R"({"v":4294967296})", nullptr},
      {"echo_u32", R"({"v":-1})", nullptr},
      {"echo_u32", R"({"v":1.5})", nullptr},
      {"echo_u32", R"({"v":5.0})", nullptr},
      {"echo_u32", R"({"v":1e2})", nullptr},
      {"echo_u32", R"({"v":"5"})", nullptr},
      {"echo_u32", R"({"v":null})", nullptr},
      {"echo_i64", R"({"v":-9223372036854775808})", R"({"value":-9223372036854775808})"},
      {"echo_i64", R"({"v":9223372036854775807})", R"({"value":9223372036854775807})"},
      {"echo_i64", R"({"v":9223372036854775808})", nullptr},
      {"echo_i64", R"({"v":5})", R"({"value":5})"},
      {"echo_i64", R"({"v":"5"})", nullptr},
      {"echo_i64", R"({"v":5.0})", nullptr},
      {"echo_optional_i64", R"({})", R"({"none":true})"},
      {"echo_optional_i64", R"({"v":null})", R"({"none":true})"},
      {"echo_optional_i64", R"({"v":-1})", R"({"value":-1})"},
      {"echo_optional_i64", R"({"v":"7"})", nullptr},
      {"echo_optional_u16", R"({})", R"({"none":true})"},
      {"echo_optional_u16", R"({"v":null})", R"({"none":true})"},
      {"echo_optional_u16", R"({"v":65535})", R"({"value":65535})"},
      {"echo_optional_u16", R"({"v":65536})", nullptr},
      {"echo_optional_u16", R"({"v":-1})", nullptr},
      {"echo_json", R"({"v":null})", R"({"value":null})"},
      {"echo_json", R"({"v":{"a":[1,"b"]}})", R"({"value":{"a":[1,"b"]}})"},
      {"echo_json", R"({})", nullptr},
      {"echo_text", R"({"v":"a","unknown":1})", R"({"value":"a"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.arguments);
    const auto answer = call(c.command, Json::parse(c.arguments));
    if (c.answer != nullptr) {
      EXPECT_TRUE(answer.resolved) << answer.json;
      // Both sides are parsed, so the table compares values and not the spelling of the JSON.
      EXPECT_EQ(Json::parse(answer.json), Json::parse(c.answer));
    } else {
      // A rejection is itself a JSON string; it must name both the command and the argument to be
      // of use to the caller.
      EXPECT_FALSE(answer.resolved) << answer.json;
      const std::string text = Json::parse(answer.json).get<std::string>();
      EXPECT_NE(text.find(c.command), std::string::npos) << text;
      EXPECT_NE(text.find("argument v"), std::string::npos) << text;
    }
  }
}

TEST_F(DispatchTest, IntegersBuiltInCodeDecodeLikeParsedOnes) {
  // A non-negative number built in code is a signed JSON integer, a parsed one unsigned.
  add_echo(table_, "echo_u32", U32Arg{"v"});
  add_echo(table_, "echo_optional_u16", OptionalU16Arg{"v"});
  // The literal 5 is stored as a signed integer, so a decoder that accepted only the unsigned form
  // would refuse it.
  EXPECT_EQ(call("echo_u32", Json{{"v", 5}}).json, R"({"value":5})");
  // The signed form still has to be checked at both ends: -5 is below zero, and 4294967296 is one
  // past the largest u32.
  EXPECT_FALSE(call("echo_u32", Json{{"v", -5}}).resolved);
  EXPECT_FALSE(call("echo_u32", Json{{"v", std::int64_t{4294967296}}}).resolved);
  EXPECT_EQ(call("echo_optional_u16", Json{{"v", 65535}}).json, R"({"value":65535})");
}

TEST_F(DispatchTest, FirstBadArgumentInDeclaredOrderIsNamedAndBodyDoesNotRun) {
  int runs = 0;
  // The argument descriptors at the end pair up with the body's parameters by position, and their
  // order also decides which error is reported.
  table_.add(
      "two_args", Runs::EventLoop,
      [&](CommandContext&, std::string, std::uint32_t) -> Result<void> {
        ++runs;
        return ok();
      },
      TextArg{"conversationId"}, U32Arg{"minutes"});
  // Both arguments are bad: conversationId is absent because the key is spelled differently, and
  // -1 doesn't fit minutes. Only conversationId is named, since it is declared first, even though
  // minutes comes first in the JSON.
  auto answer = call("two_args", Json::parse(R"({"minutes":-1,"conversation_id":"x"})"));
  EXPECT_FALSE(answer.resolved);
  const std::string text = Json::parse(answer.json).get<std::string>();
  EXPECT_NE(text.find("conversationId"), std::string::npos) << text;
  EXPECT_EQ(text.find("minutes"), std::string::npos) << text;
  // The body must not be entered with only part of its arguments decoded.
  EXPECT_EQ(runs, 0);

  answer = call("two_args", Json::parse(R"({"conversationId":"x","minutes":7})"));
  EXPECT_TRUE(answer.resolved);
  // A Result<void> that succeeds is answered as JSON null, so the caller gets an answer even when
  // there is no value.
  EXPECT_EQ(answer.json, "null");
  EXPECT_EQ(runs, 1);
}

TEST_F(DispatchTest, OnlyExactNamesAreCommands) {
  table_.add("vault_lock", Runs::EventLoop, [](CommandContext&) -> Result<void> { return ok(); });
  // Neither letter case nor surrounding blanks are forgiven, and a prefix of a name doesn't match.
  for (const char* name : {"Vault_lock", "vault_lock ", " vault_lock", "vault_loc", ""}) {
    auto responder = std::make_shared<RecordingResponder>();
    // For an unknown name dispatch returns false and leaves the responder untouched, so the caller
    // has to answer the request itself.
    EXPECT_FALSE(dispatcher_.dispatch({name, Json::object(), responder})) << name;
    EXPECT_EQ(responder->count(), 0);
  }
  EXPECT_TRUE(call("vault_lock", Json::array()).resolved) << "a command without arguments "
                                                             "accepts any arguments value";
}

TEST_F(DispatchTest, ArgumentsNestedFiftyThousandLevelsDeepAreWipedWithoutRecursion) {
  table_.add("vault_lock", Runs::EventLoop, [](CommandContext&) -> Result<void> { return ok(); });
  // A cleanup that recursed once per level would need 50,000 stack frames and could overflow the
  // stack. That would show as a crash of the test process, not as a failed expectation.
  const std::size_t levels = 50'000;
  Json deep = Json::parse(std::string(levels, '[') + "\"parola\"" + std::string(levels, ']'));
  // Moved in, because copying the value would itself descend through the nested levels.
  EXPECT_TRUE(call("vault_lock", Json::object({{"v", std::move(deep)}})).resolved);
}

TEST_F(DispatchTest, ErrorsAreRejectedWithTheirMessageAsAJsonString) {
  // The AppError returned here becomes a failed Result<std::string>, and its message is what the
  // caller receives.
  table_.add("fails", Runs::EventLoop,
             [](CommandContext&) -> Result<std::string> { return AppError::vault_locked(); });
  const auto answer = call("fails", Json::object());
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.json, "\"Kasa kilitli. Önce kasayı açın.\"");
}

TEST_F(DispatchTest, LongCommandAnswersOnceFromAnotherThreadWhileShortOnesGoOn) {
  std::promise<void> release;
  // A shared_future can be copied into the lambda, which a plain future can't, and each copy waits
  // for the same promise.
  std::shared_future<void> released = release.get_future().share();
  table_.add(
      "slow", Runs::Task,
      [released](CommandContext&, std::string text) -> Result<std::string> {
        released.wait();
        return text + "!";
      },
      TextArg{"text"});
  table_.add("quick", Runs::EventLoop, [](CommandContext&) -> Result<bool> { return true; });

  auto slow = std::make_shared<RecordingResponder>();
  ASSERT_TRUE(dispatcher_.dispatch({"slow", Json::parse(R"({"text":"tamam"})"), slow}));
  // Not a race: the body waits for the promise, which is set only further down, so no answer can
  // exist yet.
  EXPECT_EQ(slow->count(), 0) << "dispatch returns before the task answers";
  // These calls complete while the slow body is still blocked; if it ran on the event loop, the
  // test would never get this far.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(call("quick", Json::object()).json, "true");
  // Has to come before the wait, because the slow command can't answer until the promise is set.
  release.set_value();
  const auto answer = slow->wait();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->json, "\"tamam!\"");
  EXPECT_NE(answer->thread, std::this_thread::get_id());
  EXPECT_EQ(slow->count(), 1);

  // An argument error of a task is answered from the task too.
  auto bad = std::make_shared<RecordingResponder>();
  // The text is missing, yet dispatch returns true: its result says that the name is known, not
  // that the call succeeded.
  ASSERT_TRUE(dispatcher_.dispatch({"slow", Json::object(), bad}));
  const auto rejected = bad->wait();
  ASSERT_TRUE(rejected.has_value());
  EXPECT_FALSE(rejected->resolved);
  EXPECT_NE(rejected->thread, std::this_thread::get_id());
}

TEST_F(DispatchTest, ATaskNoThreadCanBeStartedForIsRefusedOnTheEventLoopAndLaterTasksRun) {
  // The system refuses the first thread, as at its limit of threads.
  int starts = 0;
  // The third constructor argument replaces the way threads are started for tasks. The first start
  // throws EAGAIN, and later ones go to the normal starter.
  Dispatcher dispatcher(table_, shell_.handle(), [&starts](std::function<void()> body) {
    if (++starts == 1) throw std::system_error(EAGAIN, std::generic_category());
    TaskRuntime::start_detached_thread(std::move(body));
  });
  // This dispatcher is separate from the harness's and needs its own state; without it the calls
  // would be refused for that reason instead.
  dispatcher.set_state(&state_);
  // Atomic because the body counts on the task's thread while the test reads the value on its own.
  std::atomic<int> runs{0};
  table_.add(
      "task", Runs::Task,
      [&runs](CommandContext&, std::string text) -> Result<std::string> {
        ++runs;
        return text;
      },
      TextArg{"text"});

  auto refused = std::make_shared<RecordingResponder>();
  ASSERT_TRUE(dispatcher.dispatch({"task", Json{{"text", "ilk"}}, refused}));
  EXPECT_EQ(refused->count(), 1) << "answered before dispatch returns";
  const auto answer = refused->wait();
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->resolved);
  // The part after the colon is the system's text for EAGAIN, taken from the exception.
  EXPECT_EQ(answer->json, "\"işlem başlatılamadı: Resource temporarily unavailable\"");
  EXPECT_EQ(answer->kind, "other");
  // With no thread to answer from, the rejection is delivered on the thread that called dispatch.
  EXPECT_EQ(answer->thread, std::this_thread::get_id());

  EXPECT_EQ(testing::dispatch_and_wait(dispatcher, "task", Json{{"text", "ikinci"}}).json,
            "\"ikinci\"");
  // One run, from the second call; the refused call didn't reach the body, neither at once nor
  // later.
  EXPECT_EQ(runs, 1);
}

TEST_F(DispatchTest, FailureInsideTheVaultLockPoisonsItAndTheProcessGoesOn) {
  table_.add("vault_op", Runs::EventLoop, [](CommandContext& context) -> Result<void> {
    return with_open_vault(context.state, [](Vault&) -> Result<void> { return ok(); });
  });
  table_.add("explodes", Runs::EventLoop, [](CommandContext& context) -> Result<void> {
    // The guard is still held when the exception below leaves the body, and that is what poisons
    // the lock. On a later call lock() gives no guard, so the body returns before it reaches the
    // throw.
    auto guard = context.state.current_vault.lock();
    if (!guard) return AppError::other(std::string(kPoisonedLockText));
    throw std::length_error("basic_string::_M_create");
  });

  // The vault is not open in this test, so the first call gets the ordinary locked answer. The
  // same call after the exception must get the poisoned one, which is why the order of these calls
  // matters.
  EXPECT_EQ(call("vault_op", Json::object()).json, "\"Kasa kilitli. Önce kasayı açın.\"");
  const auto exploded = call("explodes", Json::object());
  EXPECT_FALSE(exploded.resolved);
  // The caller gets a fixed text in place of the exception's what(); dump() adds the JSON quotes.
  EXPECT_EQ(exploded.json, Json(kUnexpectedFailureText).dump()) << "no English from the library";
  EXPECT_EQ(call("vault_op", Json::object()).json, "\"kasa kilidi zehirlenmiş\"");
  // This body reports the poisoned lock with kPoisonedLockText, while with_open_vault answers with
  // a longer text of its own.
  EXPECT_EQ(call("explodes", Json::object()).json, "\"kilit\"");
  // After poisoning, even the question whether the vault is open ends without a value.
  EXPECT_FALSE(with_open_vault_is_open(state_).has_value());
}

TEST_F(DispatchTest, StateNotYetRegisteredIsRefused) {
  // No set_state call follows, on purpose. The command is added after construction and still
  // found, so the dispatcher refers to the table and doesn't keep a copy.
  Dispatcher early(table_, shell_.handle());
  table_.add("quick", Runs::EventLoop, [](CommandContext&) -> Result<bool> { return true; });
  auto responder = std::make_shared<RecordingResponder>();
  // The name is known, so dispatch returns true and the missing state is reported through the
  // responder.
  ASSERT_TRUE(early.dispatch({"quick", Json::object(), responder}));
  const auto answer = responder->wait();
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->resolved);
  EXPECT_NE(answer->json.find("state"), std::string::npos);
}

}  // namespace
}  // namespace mirvak
