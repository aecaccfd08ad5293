/*
 * Checks how documents are stored, listed, edited and deleted in a real vault created for each
 * test. The fixture seeds two conversations and one message, because a document refers to them
 * through foreign keys. Timestamps come from a test clock that moves only when a test advances it,
 * so exact strings and list orders can be expected. Results are read back through the store's own
 * functions, and through plain SQL for the masked column, which the JSON forms do not carry.
 */
#include "vault/stores/documents_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "commands/page_json.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/vault_test_support.h"

namespace mirvak {
namespace {

using namespace std::chrono_literals;
using vault_test::column_texts;
using vault_test::integer_of;
using vault_test::run_sql;
using vault_test::vault_key;

// The text is Turkish for "document not found". Reading, editing and deleting an unknown id are
// all expected to give this same error.
const AppError kNotFound = AppError::other("belge bulunamadı");

class DocumentsStoreTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps GoogleTest from running the test body, so tests can dereference
  // vault_ without checking it. Conversations are inserted before the message that refers to them.
  // The 't' values merely fill the time columns of the seeded rows.
  void SetUp() override {
    auto vault = Vault::create(dir_.path() / "vault.db", vault_key(3));
    ASSERT_TRUE(vault.has_value()) << ::testing::PrintToString(vault.error());
    vault_.emplace(std::move(*vault));
    run_sql(*vault_,
            "INSERT INTO conversations (id, title, created_at, updated_at) VALUES "
            "('c1', 'Kira davası', 't', 't'), ('c2', 'İcra takibi', 't', 't');"
            "INSERT INTO messages (id, conversation_id, role, content, created_at) VALUES "
            "('m1', 'c1', 'assistant', 'yanıt', 't');");
  }

  // Stores a document, failing the test when that fails.
  std::string create(std::string_view conversation_id, std::string_view title,
                     std::string_view content = "metin",
                     std::optional<std::string_view> message_id = std::nullopt,
                     std::optional<std::string_view> masked = std::nullopt) {
    auto id = create_document(*vault_, clock_,
                              NewDocument{.conversation_id = conversation_id,
                                          .message_id = message_id,
                                          .title = title,
                                          .content = content,
                                          .masked = masked});
    // EXPECT is used because GoogleTest's ASSERT macros work only in functions that return void.
    // The streamed error is evaluated only when the check fails, so error() is not called on a
    // stored id. After a failure the caller gets an empty id.
    EXPECT_TRUE(id.has_value()) << ::testing::PrintToString(id.error());
    return id ? *id : std::string();
  }

  // Passing nullopt lists the documents of all conversations. A failed call is reported and gives
  // an empty list, so the test goes on to its own checks.
  std::vector<DocumentSummary> list(std::optional<std::string_view> conversation_id) {
    auto documents = list_documents(*vault_, conversation_id);
    EXPECT_TRUE(documents.has_value()) << ::testing::PrintToString(documents.error());
    return documents ? *documents : std::vector<DocumentSummary>{};
  }

  std::vector<std::string> listed_ids(std::optional<std::string_view> conversation_id) {
    std::vector<std::string> ids;
    for (const auto& document : list(conversation_id)) ids.push_back(document.id);
    return ids;
  }

  // Declared before vault_ and therefore destroyed after it: the vault is gone before its
  // directory is.
  testing::TempDir dir_;
  testing::TestClock clock_;  // starts at 2023-11-14T22:13:20Z
  std::optional<Vault> vault_;
};

TEST_F(DocumentsStoreTest, NewDocumentIsListedWithItsConversationAndCharacterCount) {
  const std::string id = create("c1", "Dilekçe", "çğıöşüÇĞİÖŞÜ", "m1", "[KISI_1] metni");

  const auto documents = list(std::nullopt);
  ASSERT_EQ(documents.size(), 1u);
  const DocumentSummary expected{
      .id = id,
      .conversation_id = "c1",
      .message_id = "m1",
      .title = "Dilekçe",
      .conversation_title = "Kira davası",
      .chars = 12,  // twelve Turkish letters of two bytes each
      .created_at = "2023-11-14T22:13:20+00:00",
      .updated_at = "2023-11-14T22:13:20+00:00",
  };
  EXPECT_EQ(documents[0], expected);
  // Compares the serialized text, so the names of the keys, their order and the number format of
  // chars are all fixed by this check.
  EXPECT_EQ(
      Json(documents[0]).dump(),
      R"({"id":")" + id +
          R"(","conversationId":"c1","messageId":"m1","title":"Dilekçe",)"
          R"("conversationTitle":"Kira davası","chars":12,)"
          R"("createdAt":"2023-11-14T22:13:20+00:00","updatedAt":"2023-11-14T22:13:20+00:00"})");
  EXPECT_EQ(column_texts(*vault_, "SELECT masked FROM documents"),
            std::vector<std::string>{"[KISI_1] metni"});

  auto record = get_document(*vault_, id);
  ASSERT_TRUE(record.has_value()) << ::testing::PrintToString(record.error());
  // The single record has the content but neither messageId, chars nor createdAt, unlike the list
  // entry.
  EXPECT_EQ(Json(*record).dump(),
            R"({"id":")" + id +
                R"(","conversationId":"c1","title":"Dilekçe","content":"çğıöşüÇĞİÖŞÜ",)"
                R"("updatedAt":"2023-11-14T22:13:20+00:00"})");
}

TEST_F(DocumentsStoreTest, CharacterCountStopsAtTheFirstNulAndCountsNoBytes) {
  struct Case {
    const char* label;
    std::string content;
    std::int64_t chars;  // counted by hand
  };
  // The cases separate characters from other units: "İıIi" is 6 bytes in UTF-8 but 4 characters,
  // and the emoji case is 6 bytes or 4 UTF-16 units but 3 characters. The NUL case passes a length
  // of 5, since the literal would otherwise end at "ab".
  const Case cases[] = {
      {"empty", "", 0},
      {"ASCII", "abc", 3},
      {"dotted and dotless i", "İıIi", 4},
      {"a character outside the BMP counts once", "a\U0001F600b", 3},
      {"a NUL ends the count", std::string("ab\0cd", 5), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The cases share one vault, so the previous document is removed to leave exactly one in the
    // list.
    run_sql(*vault_, "DELETE FROM documents");
    create("c1", "Başlık", c.content);
    const auto documents = list(std::nullopt);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0].chars, c.chars);
    // The text itself is stored whole, past the NUL too.
    auto record = get_document(*vault_, documents[0].id);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->content, c.content);
  }
}

TEST_F(DocumentsStoreTest, ListsNewestEditFirstAndEqualTimesByAscendingId) {
  const std::string a = create("c1", "a");
  const std::string b = create("c1", "b");  // same time as a
  clock_.advance(500ms);
  // Whole seconds are written without a fraction, giving "22:13:20+00:00" for a and b and
  // "22:13:20.500+00:00" for c. Compared as text, '+' sorts below '.', so the fraction still
  // counts as later.
  const std::string c = create("c2", "c");  // a fraction of a second later
  clock_.advance(500ms);
  const std::string d = create("c1", "d");  // the next whole second

  // The test does not know which of the two ids is smaller, so it sorts them itself before stating
  // the expected order.
  const std::string& first_of_ab = std::min(a, b);
  const std::string& second_of_ab = std::max(a, b);
  EXPECT_EQ(listed_ids(std::nullopt), (std::vector<std::string>{d, c, first_of_ab, second_of_ab}));

  clock_.advance(1s);
  ASSERT_TRUE(update_document(*vault_, clock_, second_of_ab, "yeni", "metin").has_value());
  EXPECT_EQ(listed_ids(std::nullopt), (std::vector<std::string>{second_of_ab, d, c, first_of_ab}));

  // Two documents edited at the same moment come back in ascending id order again.
  ASSERT_TRUE(update_document(*vault_, clock_, first_of_ab, "yeni", "metin").has_value());
  // The document edited last does not come first here: both edits carry the time 22:13:22, so the
  // id decides.
  EXPECT_EQ(listed_ids(std::nullopt), (std::vector<std::string>{first_of_ab, second_of_ab, d, c}));
}

TEST_F(DocumentsStoreTest, ListsOneConversationOrAllAndKeepsDocumentsOfDeletedConversations) {
  const std::string kept = create("c1", "Kira", "metin", "m1");
  clock_.advance(1s);
  const std::string other = create("c2", "İcra");

  EXPECT_EQ(listed_ids("c1"), std::vector<std::string>{kept});
  EXPECT_EQ(listed_ids("c2"), std::vector<std::string>{other});
  // An id that no conversation has gives an empty list, not an error.
  EXPECT_EQ(listed_ids("yok"), std::vector<std::string>{});
  EXPECT_EQ(listed_ids(std::nullopt), (std::vector<std::string>{other, kept}));

  // Deleting the conversation clears the document's references to it and to its message but keeps
  // the document. It then appears only in the full list, in second place because it is the older
  // one.
  run_sql(*vault_, "DELETE FROM conversations WHERE id = 'c1'");
  EXPECT_EQ(listed_ids("c1"), std::vector<std::string>{});
  const auto all = list(std::nullopt);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].id, kept);
  EXPECT_EQ(all[1].conversation_id, std::nullopt);
  EXPECT_EQ(all[1].message_id, std::nullopt);
  EXPECT_EQ(all[1].conversation_title, std::nullopt);
  // The missing references must stay in the JSON as null instead of being left out.
  const Json json = all[1];
  EXPECT_TRUE(json.at("conversationId").is_null());
  EXPECT_TRUE(json.at("messageId").is_null());
  EXPECT_TRUE(json.at("conversationTitle").is_null());

  auto record = get_document(*vault_, kept);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->conversation_id, std::nullopt);
  EXPECT_TRUE(Json(*record).at("conversationId").is_null());
}

TEST_F(DocumentsStoreTest, EditReplacesTextRenewsTimeAndDropsTheMaskedCopy) {
  const std::string id = create("c1", "Dilekçe", "metin", "m1", "[KISI_1]");
  clock_.advance(1500ms);

  // The same title and text still count as an edit.
  ASSERT_TRUE(update_document(*vault_, clock_, id, "Dilekçe", "metin").has_value());
  // The masked copy is dropped although title and text were passed unchanged, so the edit does not
  // depend on a difference. "<null>" is how column_texts shows an SQL NULL.
  EXPECT_EQ(column_texts(*vault_, "SELECT masked FROM documents"),
            std::vector<std::string>{"<null>"});
  const auto documents = list(std::nullopt);
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(documents[0].created_at, "2023-11-14T22:13:20+00:00");
  // The start time 22:13:20 plus 1500 ms; created_at keeps the original moment.
  EXPECT_EQ(documents[0].updated_at, "2023-11-14T22:13:21.500+00:00");

  // The store keeps what it is given; trimming is the command's business.
  ASSERT_TRUE(update_document(*vault_, clock_, id, "  Yeni  ", "\n satır \n").has_value());
  auto record = get_document(*vault_, id);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->title, "  Yeni  ");
  EXPECT_EQ(record->content, "\n satır \n");
}

TEST_F(DocumentsStoreTest, MissingDocumentsAnswerBelgeBulunamadi) {
  const std::string id = create("c1", "Dilekçe");
  EXPECT_EQ(get_document(*vault_, "yok").error(), kNotFound);
  EXPECT_EQ(update_document(*vault_, clock_, "yok", "a", "b").error(), kNotFound);
  EXPECT_EQ(delete_document(*vault_, "yok").error(), kNotFound);

  EXPECT_TRUE(delete_document(*vault_, id).has_value());
  // A repeated delete finds no row and is reported like an id that never existed.
  EXPECT_EQ(delete_document(*vault_, id).error(), kNotFound) << "deleting twice";
  EXPECT_EQ(get_document(*vault_, id).error(), kNotFound);
  EXPECT_EQ(integer_of(*vault_, "SELECT count(*) FROM documents"), 0);
}

TEST_F(DocumentsStoreTest, UnknownConversationOrMessageFailsOnTheForeignKeyAndStoresNothing) {
  struct Case {
    const char* label;
    std::string_view conversation_id;
    std::optional<std::string_view> message_id;
  };
  const Case cases[] = {
      {"unknown conversation", "yok", std::nullopt},
      {"unknown message", "c1", "yok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Calls the store directly because the create() helper would turn the expected error into a
    // test failure.
    auto id = create_document(*vault_, clock_,
                              NewDocument{.conversation_id = c.conversation_id,
                                          .message_id = c.message_id,
                                          .title = "t",
                                          .content = "x",
                                          .masked = std::nullopt});
    ASSERT_FALSE(id.has_value());
    EXPECT_EQ(id.error(), AppError::database("FOREIGN KEY constraint failed"));
    // The count is taken in both cases, so a row left by the first would not go unnoticed before
    // the second.
    EXPECT_EQ(integer_of(*vault_, "SELECT count(*) FROM documents"), 0);
  }
}

}  // namespace
}  // namespace mirvak
