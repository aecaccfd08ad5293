/*
 * Tests appending messages to a conversation and listing them, including how an append moves the
 * conversation's activity time. An append is two statements, first the insert of the message and
 * then the touch of the conversation, and the tests cover a refusal before the first, a failure in
 * the first and a failure in the second. The fixture creates one conversation at the clock's
 * starting time, so a changed `updated_at` shows that a touch took place.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/vault_test_support.h"
#include "vault/stores/conversations_store.h"
#include "vault/stores/messages_store.h"

namespace mirvak {
namespace {

using namespace std::chrono_literals;
using vault_test::column_texts;
using vault_test::integer_of;
using vault_test::run_sql;

// 1700000000 s after the epoch, as `date -u -d @1700000000` writes it.
constexpr const char* kStart = "2023-11-14T22:13:20+00:00";

// `conversation_` is the target of append(). As the vault is declared after the directory, it is
// destroyed before it.
class MessagesStore : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = Vault::create(dir_.path() / "vault.db", vault_test::vault_key(9));
    ASSERT_TRUE(created.has_value()) << ::testing::PrintToString(created.error());
    vault_.emplace(std::move(*created));
    auto id = create_conversation(vault(), clock_, "Dava");
    ASSERT_TRUE(id.has_value()) << ::testing::PrintToString(id.error());
    conversation_ = *id;
  }

  Vault& vault() { return *vault_; }

  // Leaving out `sent` means that there is no sent form, which is different from an empty one. On
  // failure the test is marked and an empty id comes back.
  std::string append(std::string_view role, std::string_view content,
                     std::optional<std::string_view> sent = std::nullopt) {
    auto id = append_message(vault(), clock_, conversation_, role, content, sent);
    EXPECT_TRUE(id.has_value()) << ::testing::PrintToString(id.error());
    return id ? *id : std::string();
  }

  std::vector<MessageRecord> listed(const std::string& conversation) {
    auto list = list_messages(vault(), conversation);
    EXPECT_TRUE(list.has_value()) << ::testing::PrintToString(list.error());
    return list ? *list : std::vector<MessageRecord>{};
  }

  // Works only while the vault holds a single conversation. With none or several it returns a text
  // that equals no time stamp, so the comparison fails instead of reading the wrong row.
  std::string conversation_updated_at() {
    const auto texts = column_texts(vault(), "SELECT updated_at FROM conversations");
    return texts.size() == 1 ? texts[0] : "<none>";
  }

  testing::TempDir dir_;
  testing::TestClock clock_;
  std::optional<Vault> vault_;
  std::string conversation_;
};

TEST_F(MessagesStore, AppendKeepsBothTextsAndTouchesTheConversationWithTheSameTime) {
  // 20 s plus 1500 ms gives 21.500; another 250 µs gives 21.500250. The fraction is written with
  // three digits for whole milliseconds and six for microseconds.
  clock_.advance(1500ms);
  const std::string asked = append("user", "Ahmet Yılmaz'ın davası", "[KİŞİ_1]'ın davası");
  clock_.advance(250us);
  const std::string answered = append("assistant", "Yanıt");
  EXPECT_NE(asked, answered);
  EXPECT_EQ(asked.size(), 36u);

  const auto list = listed(conversation_);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], (MessageRecord{asked, "user", "Ahmet Yılmaz'ın davası", "[KİŞİ_1]'ın davası",
                                    "2023-11-14T22:13:21.500+00:00"}));
  EXPECT_EQ(list[1], (MessageRecord{answered, "assistant", "Yanıt", std::nullopt,
                                    "2023-11-14T22:13:21.500250+00:00"}));
  // The conversation takes the stamp of the latest message exactly, down to the microsecond.
  EXPECT_EQ(conversation_updated_at(), list[1].created_at);
  EXPECT_EQ(integer_of(vault(), "SELECT count(*) FROM messages WHERE sent_content IS NULL"), 1)
      << "no sent form is stored as NULL, not as an empty text";
}

TEST_F(MessagesStore, ListIsOldestFirstWithTiesByIdAndEmptyForUnknownConversations) {
  // Messages of one instant: only the id orders them (six, so that insertion order passing
  // for id order is a 1-in-720 chance).
  std::vector<std::string> same_time;
  for (const char* content : {"1", "2", "3", "4", "5", "6"}) {
    same_time.push_back(append("user", content));
  }
  std::sort(same_time.begin(), same_time.end());
  // A message stamped earlier than those (the clock went back) comes first.
  clock_.set(UtcTime(std::chrono::seconds(1'600'000'000)));
  // Appended last but stamped 100,000,000 s before the others, so a list in order of insertion
  // would fail here.
  const std::string earlier = append("user", "0");

  std::vector<std::string> order;
  for (const auto& message : listed(conversation_)) order.push_back(message.id);
  std::vector<std::string> expected = {earlier};
  expected.insert(expected.end(), same_time.begin(), same_time.end());
  EXPECT_EQ(order, expected);

  // An unknown conversation and an existing one without messages both give an empty list and no
  // error, so a caller can't tell them apart from the list.
  EXPECT_TRUE(listed("00000000-0000-4000-8000-000000000000").empty());
  auto other = create_conversation(vault(), clock_, "Boş");
  ASSERT_TRUE(other.has_value());
  EXPECT_TRUE(listed(*other).empty());
}

TEST_F(MessagesStore, RolesOtherThanUserAndAssistantAreRefusedAndNothingIsStored) {
  // Moves the clock off kStart, so that a touch by a refused append would show in `updated_at`.
  clock_.advance(1s);
  // Roles are compared exactly: another case or a blank on either side is refused, and the message
  // repeats the role as given.
  for (const char* role : {"system", "User", "ASSISTANT", "", " user", "user "}) {
    SCOPED_TRACE(role);
    auto appended = append_message(vault(), clock_, conversation_, role, "metin", "metin");
    ASSERT_FALSE(appended.has_value());
    EXPECT_EQ(appended.error(), AppError::other(std::string("geçersiz rol: ") + role));
  }
  EXPECT_EQ(integer_of(vault(), "SELECT count(*) FROM messages"), 0);
  EXPECT_EQ(conversation_updated_at(), kStart);
}

TEST_F(MessagesStore, AppendingToAnUnknownConversationFailsInTheForeignKeyAndStoresNothing) {
  auto appended = append_message(vault(), clock_, "00000000-0000-4000-8000-000000000000", "user",
                                 "metin", std::nullopt);
  ASSERT_FALSE(appended.has_value());
  // The store passes on SQLite's own message as a database error, unlike the "not found" answer
  // that rename and delete give for an unknown conversation.
  EXPECT_EQ(appended.error(), AppError::database("FOREIGN KEY constraint failed"));
  EXPECT_EQ(integer_of(vault(), "SELECT count(*) FROM messages"), 0);
}

// The trigger is temporary and so belongs to one connection; it works because run_sql and
// append_message use the same vault. ABORT undoes the failing UPDATE but not the insert before it.
TEST_F(MessagesStore, AFailingTouchIsAnsweredAndTheMessageStaysStored) {
  // A temporary trigger makes the second statement fail after the first succeeded.
  run_sql(vault(),
          "CREATE TEMP TRIGGER refuse_touch BEFORE UPDATE OF updated_at ON conversations "
          "BEGIN SELECT RAISE(ABORT, 'dokunma reddedildi'); END");
  clock_.advance(1s);
  auto appended = append_message(vault(), clock_, conversation_, "user", "metin", std::nullopt);
  ASSERT_FALSE(appended.has_value());
  EXPECT_EQ(appended.error(), AppError::database("dokunma reddedildi"));
  // An error from append_message therefore doesn't prove that nothing was stored: the message is
  // there, while the conversation keeps its old time.
  EXPECT_EQ(column_texts(vault(), "SELECT content FROM messages"),
            std::vector<std::string>{"metin"});
  EXPECT_EQ(conversation_updated_at(), kStart);
}

}  // namespace
}  // namespace mirvak
