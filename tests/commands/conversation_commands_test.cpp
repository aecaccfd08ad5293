/*
 * Drives the conversation and message commands through the dispatcher with JSON text in and JSON
 * text out, the way the page calls them. The fixture registers the commands in the harness's
 * table, and each test opens the vault before its first call. Timestamps come from the harness's
 * clock, which the tests advance by hand, so the expected answers can name exact times. The tests
 * cover a poisoned vault lock, one conversation from creation to deletion, and refused calls that
 * must leave the stored data as it was.
 */
#include "commands/conversation_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "support/command_harness.h"
#include "support/dispatch_call.h"
#include "support/fake_shell.h"
#include "support/recording_responder.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/vault_test_support.h"
#include "vault/vault.h"

namespace mirvak {
namespace {

using namespace std::chrono_literals;
using testing::RecordingResponder;

// 1700000000 s after the epoch, as `date -u -d @1700000000` writes it.
constexpr const char* kStart = "2023-11-14T22:13:20+00:00";
constexpr const char* kLocked = "\"Kasa kilitli. Önce kasayı açın.\"";
// Has the form of a version 4 UUID, but no test creates a conversation with it.
constexpr const char* kMissingId = "00000000-0000-4000-8000-000000000000";

class ConversationCommands : public testing::CommandHarness {
 protected:
  ConversationCommands() { register_conversation_commands(table_); }

  // Parses the arguments before dispatching, so a malformed literal throws in the test itself and
  // is not mistaken for a rejection by the command.
  RecordingResponder::Answer call(const std::string& name, const std::string& arguments) {
    return testing::dispatch_and_wait(dispatcher_, name, Json::parse(arguments));
  }

  // The answer of a call that must succeed, as JSON.
  Json resolved(const std::string& name, const std::string& arguments) {
    const auto answer = call(name, arguments);
    EXPECT_TRUE(answer.resolved) << name << " " << arguments << " -> " << answer.json;
    // An empty answer becomes JSON null instead of a parse exception, so the expectation above
    // stays the reported failure.
    return answer.json.empty() ? Json() : Json::parse(answer.json);
  }

  std::filesystem::path vault_path() const { return state_.data_dir / "vault.db"; }

  void unlock() { vault_test::open_test_vault(state_); }
  void lock() { vault_test::close_vault(state_); }
};

TEST_F(ConversationCommands, APoisonedVaultLockRefusesEveryCommand) {
  unlock();
  // Poisoned only after the vault is open, so the refusals below can't be the ones for a locked
  // vault.
  state_.current_vault.poison_for_test();
  // Walks the registered names, so a newly registered command is tested here too, provided the
  // object below holds the arguments it needs.
  for (const auto& name : table_.names()) {
    SCOPED_TRACE(name);
    // One object serves all the commands: keys a command doesn't declare are ignored, so decoding
    // succeeds and the refusal has to come from the lock.
    const auto answer =
        call(name, R"({"conversationId":"x","title":"t","role":"user","content":"c"})");
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.json, "\"kasa kilidi zehirlenmiş\"");
  }
}

TEST_F(ConversationCommands, ConversationLifeCycleAnswersTheRecordsThePageReads) {
  unlock();
  // An empty title is accepted here, although conversation_rename refuses a blank one.
  const Json created = resolved("conversation_create", R"({"title":""})");
  ASSERT_TRUE(created.is_string());
  const std::string id = created.get<std::string>();
  // Comparing dumped text checks the order of the keys as well as their values.
  EXPECT_EQ(
      resolved("conversation_list", "{}").dump(),
      R"([{"id":")" + id + R"(","title":"","locality":"local","updatedAt":")" + kStart + R"("}])");

  // The blanks at both ends are trimmed before storing, as the second list below shows.
  EXPECT_EQ(resolved("conversation_rename",
                     R"({"conversationId":")" + id + R"(","title":"  Kira davası  "})"),
            Json(nullptr));

  // Three steps of 1500 ms from 22:13:20 give 21.500, 23 and 24.500 seconds; the second time is
  // written without a fraction because its milliseconds are zero.
  clock_.advance(1500ms);
  // An absent sentContent and an explicit null must both read back as null; only the third message
  // carries a text.
  const Json absent = resolved(
      "message_append", R"({"conversationId":")" + id + R"(","role":"user","content":"Ahmet"})");
  clock_.advance(1500ms);
  const Json null_sent = resolved(
      "message_append", R"({"conversationId":")" + id +
                            R"(","role":"assistant","content":"Yanıt","sentContent":null})");
  clock_.advance(1500ms);
  const Json with_sent = resolved(
      "message_append", R"({"conversationId":")" + id +
                            R"(","role":"user","content":"Ahmet","sentContent":"[KİŞİ_1]"})");
  ASSERT_TRUE(absent.is_string() && null_sent.is_string() && with_sent.is_string());

  EXPECT_EQ(
      resolved("message_list", R"({"conversationId":")" + id + R"("})").dump(),
      "["
      R"({"id":)" +
          absent.dump() +
          R"(,"role":"user","content":"Ahmet","sentContent":null,"createdAt":"2023-11-14T22:13:21.500+00:00"},)"
          R"({"id":)" +
          null_sent.dump() +
          R"(,"role":"assistant","content":"Yanıt","sentContent":null,"createdAt":"2023-11-14T22:13:23+00:00"},)"
          R"({"id":)" +
          with_sent.dump() +
          R"(,"role":"user","content":"Ahmet","sentContent":"[KİŞİ_1]","createdAt":"2023-11-14T22:13:24.500+00:00"}])");
  // Appending a message moves the conversation's updatedAt, so it equals the createdAt of the last
  // message.
  EXPECT_EQ(
      resolved("conversation_list", "{}").dump(),
      R"([{"id":")" + id +
          R"(","title":"Kira davası","locality":"local","updatedAt":"2023-11-14T22:13:24.500+00:00"}])");

  EXPECT_EQ(resolved("conversation_delete", R"({"conversationId":")" + id + R"("})"),
            Json(nullptr));
  EXPECT_EQ(resolved("conversation_list", "{}"), Json::array());
  // The messages go with their conversation, and listing an id that is gone answers an empty
  // array, not a refusal.
  EXPECT_EQ(resolved("message_list", R"({"conversationId":")" + id + R"("})"), Json::array());
}

TEST_F(ConversationCommands, RefusalsReachThePageAsTheirMessagesAndChangeNothing) {
  unlock();
  const std::string id = resolved("conversation_create", R"({"title":"Dava"})").get<std::string>();
  const std::string missing = kMissingId;
  struct Case {
    const char* command;
    std::string arguments;
    const char* rejection;  // the page's text, or a part of the argument error
    // True when rejection is the whole answer; false when the answer need only contain it, along
    // with the command's name.
    bool exact;
  };
  // Rename and delete report an unknown conversation in their own words, while message_append
  // passes on the database's foreign key failure behind a prefix. The inexact rows are argument
  // errors, such as the key conversation_id where conversationId is declared.
  const Case cases[] = {
      {"conversation_rename", R"({"conversationId":")" + id + R"(","title":"   "})",
       "\"sohbet adı boş olamaz\"", true},
      {"conversation_rename", R"({"conversationId":")" + missing + R"(","title":"Ad"})",
       "\"sohbet bulunamadı\"", true},
      {"conversation_delete", R"({"conversationId":")" + missing + R"("})", "\"sohbet bulunamadı\"",
       true},
      {"message_append", R"({"conversationId":")" + id + R"(","role":"system","content":"c"})",
       "\"geçersiz rol: system\"", true},
      {"message_append", R"({"conversationId":")" + missing + R"(","role":"user","content":"c"})",
       "\"Veritabanı hatası: FOREIGN KEY constraint failed\"", true},
      {"conversation_delete", R"({"conversation_id":")" + id + R"("})", "conversationId", false},
      {"conversation_create", R"({"title":null})", "title", false},
      {"message_append",
       R"({"conversationId":")" + id + R"(","role":"user","content":"c","sentContent":5})",
       "sentContent", false},
      {"message_append", R"({"conversationId":")" + id + R"(","content":"c"})", "role", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.arguments);
    const auto answer = call(c.command, c.arguments);
    EXPECT_FALSE(answer.resolved);
    if (c.exact) {
      EXPECT_EQ(answer.json, c.rejection);
    } else {
      EXPECT_NE(answer.json.find(c.rejection), std::string::npos) << answer.json;
      EXPECT_NE(answer.json.find(c.command), std::string::npos) << answer.json;
    }
  }
  // The title survives the refused renames, and the refused appends left no message under either
  // id.
  EXPECT_EQ(resolved("conversation_list", "{}").dump(),
            R"([{"id":")" + id + R"(","title":"Dava","locality":"local","updatedAt":")" + kStart +
                R"("}])");
  EXPECT_EQ(resolved("message_list", R"({"conversationId":")" + id + R"("})"), Json::array());
  EXPECT_EQ(resolved("message_list", R"({"conversationId":")" + missing + R"("})"), Json::array());
}

}  // namespace
}  // namespace mirvak
