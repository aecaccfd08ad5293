/*
 * Tests the conversation functions of the vault: creation, listing, renaming, deletion and the
 * change of locality. The fixture gives each test a new vault in a temporary directory, and the
 * tests act through the store functions, then check the result through the list or with plain SQL
 * on the same vault. Time comes from a clock that the tests move by hand, so time stamps can be
 * compared as exact texts. Creating a conversation or appending a message sets its activity time,
 * while renaming and changing the locality must leave it as it was.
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

// Repeats `piece` `count` times.
std::string repeated(std::string_view piece, int count) {
  // `count` counts pieces, not bytes: 130 times the two-byte "ş" gives 260 bytes. A count of zero
  // or less gives an empty text.
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Members are destroyed in reverse order of declaration, so `vault_` goes before `dir_`; keep the
// directory declared first, or the vault would outlive the directory that holds its file.
class ConversationsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = Vault::create(dir_.path() / "vault.db", vault_test::vault_key(7));
    // A fatal failure in SetUp makes GoogleTest skip the test body, which is why vault() may
    // dereference the optional without a check.
    ASSERT_TRUE(created.has_value()) << ::testing::PrintToString(created.error());
    vault_.emplace(std::move(*created));
  }

  Vault& vault() { return *vault_; }

  // ASSERT macros need a function returning void, so the helpers that return a value use EXPECT
  // and fall back to an empty result. The test is then marked as failed but runs on, here with an
  // empty id.
  std::string create(std::string_view title) {
    auto id = create_conversation(vault(), clock_, title);
    EXPECT_TRUE(id.has_value()) << ::testing::PrintToString(id.error());
    return id ? *id : std::string();
  }

  std::vector<ConversationSummary> listed() {
    auto list = list_conversations(vault());
    EXPECT_TRUE(list.has_value()) << ::testing::PrintToString(list.error());
    return list ? *list : std::vector<ConversationSummary>{};
  }

  // Reads the title through the public list rather than by SQL. The recorded failure tells an
  // unknown id from a conversation whose title really is empty.
  std::string title_of(const std::string& id) {
    for (const auto& conversation : listed()) {
      if (conversation.id == id) return conversation.title;
    }
    ADD_FAILURE() << "no conversation " << id;
    return {};
  }

  testing::TempDir dir_;
  testing::TestClock clock_;
  std::optional<Vault> vault_;
};

// Lower-case hexadecimal digits in groups of 8-4-4-4-12, version digit 4, as RFC 4122 lays out.
void expect_uuid_v4(const std::string& id) {
  // The length is checked fatally because the loop and the index 14 below rely on it. A fatal
  // failure leaves this helper alone; the calling test goes on.
  ASSERT_EQ(id.size(), 36u) << id;
  for (std::size_t i = 0; i < id.size(); ++i) {
    SCOPED_TRACE(i);
    // Each dash follows its group: 8 digits put the first at 8, then four digits and a dash give
    // 13, 18 and 23, leaving 12 digits at the end.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(id[i], '-');
    } else {
      EXPECT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f')) << id;
    }
  }
  EXPECT_EQ(id[14], '4') << id;
}

TEST_F(ConversationsStore, NewConversationIsLocalStampedOnceAndKeepsItsTitleAsGiven) {
  // Creation neither trims nor refuses: the outer blanks stay and an empty title is accepted,
  // unlike in a rename.
  const std::string id = create("  Kira davası  ");
  expect_uuid_v4(id);
  const std::string empty = create("");
  EXPECT_NE(id, empty);

  // The empty title sorts before the one starting with a blank, so the order of the two rows is
  // fixed. Both stamps equal kStart because the clock has not moved.
  EXPECT_EQ(
      column_texts(vault(),
                   "SELECT title || '|' || locality || '|' || created_at || '|' || "
                   "updated_at FROM conversations ORDER BY title"),
      (std::vector<std::string>{std::string("|local|") + kStart + "|" + kStart,
                                std::string("  Kira davası  |local|") + kStart + "|" + kStart}));
}

TEST_F(ConversationsStore, ListIsNewestActivityFirstWithTiesById) {
  // Conversations made in the same instant: only the id orders them.
  // Six of them, so that insertion order passing for id order is a 1-in-720 chance.
  std::vector<std::string> ids;
  for (const char* title : {"a", "b", "c", "d", "e", "f"}) ids.push_back(create(title));
  std::vector<std::string> sorted = ids;
  // Ids consist of ASCII digits, lower-case letters and dashes, so the byte order of std::string
  // is the order expected of the list.
  std::sort(sorted.begin(), sorted.end());
  auto order = [&] {
    std::vector<std::string> got;
    for (const auto& conversation : listed()) got.push_back(conversation.id);
    return got;
  };
  EXPECT_EQ(order(), sorted);

  // A message to the last of them makes it the newest activity.
  clock_.advance(1ms);
  // The conversation that came last among the ties is the one touched, so its move to the front
  // can only come from the newer time.
  auto appended = append_message(vault(), clock_, sorted.back(), "user", "merhaba", std::nullopt);
  ASSERT_TRUE(appended.has_value()) << ::testing::PrintToString(appended.error());
  // Expected is the touched id, then the other five still in id order.
  std::vector<std::string> expected = {sorted.back()};
  expected.insert(expected.end(), sorted.begin(), sorted.end() - 1);
  EXPECT_EQ(order(), expected);
  const auto list = listed();
  ASSERT_EQ(list.size(), 6u);
  // The fraction appears only where there is one: 1 ms after the start is written as 20.001, while
  // the untouched conversations keep 20 without a fraction.
  EXPECT_EQ(list[0].updated_at, "2023-11-14T22:13:20.001+00:00");
  EXPECT_EQ(list[1].updated_at, kStart);

  // A later creation goes above it.
  clock_.advance(1s);
  const std::string newest = create("g");
  EXPECT_EQ(listed().front().id, newest);
  EXPECT_EQ(listed().front().updated_at, "2023-11-14T22:13:21.001+00:00");
}

TEST_F(ConversationsStore, RenameTrimsWhiteSpaceCutsAt120CharactersAndRefusesBlankTitles) {
  struct Case {
    const char* label;
    std::string title;
    std::optional<std::string> stored;  // nullopt: refused with "sohbet adı boş olamaz"
  };
  // Trimming comes before cutting, and the limit counts code points. 130 times "ş" is 260 bytes
  // and must come out as 240; a cut at 120 bytes would leave 60 letters. In the row with two
  // blanks on either side, cutting first would keep just 118 letters.
  const Case cases[] = {
      {"blanks around", "   Dava   ", "Dava"},
      {"no-break and ideographic spaces, tab, line feed", "\u00a0\u3000Dava\t\n", "Dava"},
      {"inner blanks stay", " Kira  davası ", "Kira  davası"},
      {"130 ASCII letters", repeated("a", 130), repeated("a", 120)},
      {"130 two-byte letters are cut by characters, not bytes", repeated("ş", 130),
       repeated("ş", 120)},
      {"121 four-byte characters", repeated("\U0001F600", 121), repeated("\U0001F600", 120)},
      {"exactly 120 dotted capital I", repeated("İ", 120), repeated("İ", 120)},
      {"blanks do not count toward the limit", "  " + repeated("ı", 120) + "  ",
       repeated("ı", 120)},
      {"only blanks", "   ", std::nullopt},
      {"empty", "", std::nullopt},
      {"only no-break and em spaces", "\u00a0\u2003", std::nullopt},
  };
  // The rows share this conversation and run in order, so a refused title must leave the one
  // stored by the last accepted row.
  const std::string id = create("İlk ad");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string before = title_of(id);
    clock_.advance(1s);
    auto renamed = rename_conversation(vault(), id, c.title);
    if (c.stored) {
      ASSERT_TRUE(renamed.has_value()) << ::testing::PrintToString(renamed.error());
      EXPECT_EQ(title_of(id), *c.stored);
    } else {
      ASSERT_FALSE(renamed.has_value());
      EXPECT_EQ(renamed.error(), AppError::other("sohbet adı boş olamaz"));
      EXPECT_EQ(title_of(id), before);
    }
    EXPECT_EQ(listed().front().updated_at, kStart) << "a rename is no activity";
  }
}

TEST_F(ConversationsStore, RenameAndDeleteOfAnUnknownIdAnswerNotFound) {
  const std::string id = create("Dava");
  // Has the layout of a version 4 id, so the refusal rests on the missing row and not on the form
  // of the id.
  const std::string missing = "00000000-0000-4000-8000-000000000000";
  EXPECT_EQ(rename_conversation(vault(), missing, "Yeni").error(),
            AppError::other("sohbet bulunamadı"));
  EXPECT_EQ(delete_conversation(vault(), missing).error(), AppError::other("sohbet bulunamadı"));
  EXPECT_EQ(title_of(id), "Dava");

  ASSERT_TRUE(delete_conversation(vault(), id).has_value());
  EXPECT_TRUE(listed().empty());
  EXPECT_EQ(delete_conversation(vault(), id).error(), AppError::other("sohbet bulunamadı"))
      << "a second delete finds nothing";
}

TEST_F(ConversationsStore, DeleteTakesMessagesAndPlaceholdersAndUnlinksFilesAndDocuments) {
  const std::string gone = create("Silinecek");
  const std::string kept = create("Kalacak");
  // Both conversations use the same token, so the deletion has to go by conversation and not by
  // token.
  auto gone_message = append_message(vault(), clock_, gone, "user", "Ahmet", "[KİŞİ_1]");
  auto kept_message = append_message(vault(), clock_, kept, "user", "Ayşe", "[KİŞİ_1]");
  ASSERT_TRUE(gone_message.has_value() && kept_message.has_value());

  // Rows of the other stores, written directly: only the foreign keys act on them here.
  const std::string t = std::string("'") + kStart + "'";
  for (const auto& [conversation, message, tag] :
       {std::tuple{gone, *gone_message, "g"}, std::tuple{kept, *kept_message, "k"}}) {
    const std::string c = "'" + conversation + "'";
    const std::string m = "'" + message + "'";
    // The quote opened here is closed by the literals below: "'g" and "-file'" join to 'g-file'.
    // The ids can be quoted by hand because they hold no quote themselves.
    const std::string tg = std::string("'") + tag;
    run_sql(vault(),
            "INSERT INTO mask_entries (conversation_id, token, real_value, real_key, "
            "kind, created_at) VALUES (" +
                c + ", '[KİŞİ_1]', 'Ahmet', 'ahmet', 'kisi', " + t + ")");
    run_sql(vault(),
            "INSERT INTO vault_files (id, conversation_id, name, kind, status, "
            "size_bytes, created_at) VALUES (" +
                tg + "-file', " + c + ", 'dilekce.pdf', 'pdf', 'ready', 10, " + t + ")");
    run_sql(vault(),
            "INSERT INTO documents (id, conversation_id, message_id, title, content, "
            "created_at, updated_at) VALUES (" +
                tg + "-doc', " + c + ", " + m + ", 'Taslak', 'metin', " + t + ", " + t + ")");
  }
  // A document of the kept conversation that points at a message of the deleted one.
  run_sql(vault(),
          "INSERT INTO documents (id, conversation_id, message_id, title, content, "
          "created_at, updated_at) VALUES ('cross-doc', '" +
              kept + "', '" + *gone_message + "', 'Taslak', 'metin', " + t + ", " + t + ")");

  ASSERT_TRUE(delete_conversation(vault(), gone).has_value());

  // Comparing with a list of one element checks two things at once: the rows of the deleted
  // conversation are gone and those of the other are still there.
  EXPECT_EQ(column_texts(vault(), "SELECT id FROM conversations"), std::vector<std::string>{kept});
  EXPECT_EQ(column_texts(vault(), "SELECT conversation_id FROM messages"),
            std::vector<std::string>{kept});
  EXPECT_EQ(column_texts(vault(), "SELECT conversation_id FROM mask_entries"),
            std::vector<std::string>{kept});
  // In SQL, joining a text with NULL gives NULL, so ifnull is needed to keep the row's id readable
  // once its link is cleared.
  EXPECT_EQ(column_texts(vault(),
                         "SELECT id || '=' || ifnull(conversation_id, 'NULL') FROM "
                         "vault_files ORDER BY id"),
            (std::vector<std::string>{"g-file=NULL", "k-file=" + kept}));
  // The two links are cleared independently. "g-doc" loses both, while "cross-doc" loses its
  // message but stays in the conversation that was kept.
  EXPECT_EQ(column_texts(vault(),
                         "SELECT id || '=' || ifnull(conversation_id, 'NULL') || '/' || "
                         "ifnull(message_id, 'NULL') FROM documents ORDER BY id"),
            (std::vector<std::string>{"cross-doc=" + kept + "/NULL", "g-doc=NULL/NULL",
                                      "k-doc=" + kept + "/" + *kept_message}));
  EXPECT_EQ(integer_of(vault(), "SELECT count(*) FROM vault_files"), 2);
  EXPECT_EQ(integer_of(vault(), "SELECT count(*) FROM documents"), 3);
}

TEST_F(ConversationsStore, LocalityTakesExactlyLocalOrCloudAndIgnoresUnknownIds) {
  const std::string id = create("Dava");
  struct Case {
    const char* label;
    std::string id;
    std::string locality;
    const char* error;   // null: accepted
    const char* stored;  // the locality of `id` afterwards
  };
  const std::string missing = "00000000-0000-4000-8000-000000000000";
  // The rows build on each other: the second undoes the first, and from then on "local" must
  // stand. Errors quote the input unchanged, so " cloud" gives two blanks after the colon. An
  // unknown id is accepted silently here, whereas rename and delete answer an error.
  const Case cases[] = {
      {"to cloud", id, "cloud", nullptr, "cloud"},
      {"back to local", id, "local", nullptr, "local"},
      {"capital letter", id, "Cloud", "geçersiz konum: Cloud", "local"},
      {"blank before", id, " cloud", "geçersiz konum:  cloud", "local"},
      {"empty", id, "", "geçersiz konum: ", "local"},
      {"unknown id is no error", missing, "cloud", nullptr, "local"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    clock_.advance(1s);
    auto set = set_conversation_locality(vault(), c.id, c.locality);
    if (c.error == nullptr) {
      EXPECT_TRUE(set.has_value()) << ::testing::PrintToString(set.error());
    } else {
      ASSERT_FALSE(set.has_value());
      EXPECT_EQ(set.error(), AppError::other(c.error));
    }
    const auto list = listed();
    // Guards list[0] and also shows that setting the locality of an unknown id creates no
    // conversation.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].locality, c.stored);
    EXPECT_EQ(list[0].updated_at, kStart) << "the locality is no activity";
  }
}

}  // namespace
}  // namespace mirvak
