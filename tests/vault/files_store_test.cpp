/*
 * Runs the file store against a real vault in a temporary folder and checks what each operation
 * leaves in the table. A file is added as processing, a finish call turns it into ready with text
 * or failed with an error, and a begin call takes its bytes back and sets it to processing again.
 * The tests drive that cycle through the fixture's helpers and read the state back through the
 * listing, with raw SQL for rows the store would not write itself. Time comes from a test clock,
 * so creation times and the order of the list can be stated exactly.
 */
#include "vault/stores/files_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/page_json.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/vault_test_support.h"

namespace mirvak {
namespace {

using vault_test::column_texts;
using vault_test::integer_of;
using vault_test::run_sql;
using vault_test::vault_key;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Turns a result into an optional error so that a test can compare it with an expected AppError in
// one line. A success becomes nullopt, which is unequal to any error, so an unexpected success
// fails the comparison instead of reading a missing error.
template <class T>
std::optional<AppError> error_of(const Result<T>& result) {
  if (result) return std::nullopt;
  return result.error();
}

// Gives each test its own new vault with two conversations, 'c1' and 'c2'. The vault sits in an
// optional so that a test can close it with reset and open the same path again.
class FilesStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = Vault::create(path(), vault_key(1));
    ASSERT_TRUE(created.has_value()) << ::testing::PrintToString(created.error());
    vault_.emplace(std::move(*created));
    // The conversations go in first because a file that names an unknown conversation is refused
    // by a foreign key. No listing test adds to 'c2', so there it stands for a conversation that
    // exists but has no files.
    run_sql(*vault_,
            "INSERT INTO conversations (id, title, created_at, updated_at) VALUES "
            "('c1', 'Kira davası', '2023-01-01T00:00:00+00:00', '2023-01-01T00:00:00+00:00'),"
            "('c2', 'Boş', '2023-01-01T00:00:00+00:00', '2023-01-01T00:00:00+00:00')");
  }

  std::filesystem::path path() const { return dir_.path() / "vault.db"; }

  // Adds a file whose kind is "METİN" whatever its name. A failure is reported with EXPECT, since
  // ASSERT works only in functions that return void, and the caller then goes on with an empty id.
  std::string add(std::optional<std::string_view> conversation, std::string_view name,
                  std::string_view content = "metin") {
    auto id = add_file(*vault_, clock_, conversation, name, "METİN", bytes_of(content));
    EXPECT_TRUE(id.has_value()) << ::testing::PrintToString(id.error());
    return id ? *id : std::string();
  }

  // Finds one file by searching the list of the whole vault, so a single row that cannot be read
  // makes this fail for every id. When the id is absent it records a failure and returns a default
  // value, and the checks that follow then fail as well.
  VaultFileInfo info(const std::string& id) {
    auto files = list_files(*vault_, std::nullopt);
    EXPECT_TRUE(files.has_value()) << ::testing::PrintToString(files.error());
    if (files) {
      for (auto& file : *files) {
        if (file.id == id) return file;
      }
    }
    ADD_FAILURE() << "no file " << id;
    return {};
  }

  // The ASSERT here leaves only this helper. The calling test is marked as failed but runs on.
  void finish(const std::string& id, const ExtractionOutcome& outcome) {
    auto finished = finish_file_processing(*vault_, id, outcome);
    ASSERT_TRUE(finished.has_value()) << ::testing::PrintToString(finished.error());
  }

  testing::TempDir dir_;
  testing::TestClock clock_;
  // Declared after dir_ and therefore destroyed before it, so the vault is closed while its folder
  // still exists.
  std::optional<Vault> vault_;
};

TEST_F(FilesStoreTest, ANewFileIsProcessingAndItsJsonHoldsAllTenKeysWithNulls) {
  // The content has 13 characters but 14 bytes, because ı takes two bytes in UTF-8. That is why
  // sizeBytes is 14 below.
  const std::string id = add(std::nullopt, "dilekçe.txt", "Sayın Mahkeme");
  // The clock stands at 1,700,000,000 s after the epoch: 2023-11-14 22:13:20 UTC.
  const Json expected = Json::parse(R"({"id":")" + id + R"(","conversationId":null,)" +
                                    R"("name":"dilekçe.txt","kind":"METİN","status":"processing",)"
                                    R"("extractedChars":null,"sizeBytes":14,"method":null,)"
                                    R"("error":null,"createdAt":"2023-11-14T22:13:20+00:00"})");
  // Comparing the dumped texts shows a missing key, an extra key or a string in place of null as a
  // plain difference.
  EXPECT_EQ(Json(info(id)).dump(), expected.dump());

  // The bytes are stored as given, and an id is a lower-case version-4 UUID.
  EXPECT_EQ(column_texts(*vault_, "SELECT CAST(content AS TEXT) FROM vault_files"),
            std::vector<std::string>{"Sayın Mahkeme"});
  // This stops the test before the index below could run past a shorter id. With groups of 8, 4,
  // 4, 4 and 12 digits, index 14 is the first digit of the third group (8 + 1 + 4 + 1), where a
  // UUID carries its version.
  ASSERT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '4');
}

TEST_F(FilesStoreTest, ListingIsNewestFirstThenByIdAndCanBeLimitedToAConversation) {
  const std::string oldest = add("c1", "a.txt");
  // The extra 1.5 seconds separate the oldest file from the next two and give the later time a
  // fraction, which the created_at check below expects as ".500".
  clock_.advance(std::chrono::milliseconds(1500));
  // This file and the next share one creation time, so only their ids can decide the order between
  // them.
  const std::string same_time_1 = add("c1", "b.txt");
  const std::string same_time_2 = add(std::nullopt, "c.txt");

  // Reduces a listing to its ids. A failed listing would also give an empty vector, so the check
  // inside tells it apart from a conversation without files.
  const auto ids = [](const Result<std::vector<VaultFileInfo>>& files) {
    std::vector<std::string> out;
    EXPECT_TRUE(files.has_value()) << ::testing::PrintToString(files.error());
    if (files) {
      for (const auto& file : *files) out.push_back(file.id);
    }
    return out;
  };
  // Ids differ from run to run, so the expected order of the two equal times is worked out here.
  // std::minmax returns references, which stay valid because both strings are named variables.
  const auto [first, second] = std::minmax(same_time_1, same_time_2);
  EXPECT_EQ(ids(list_files(*vault_, std::nullopt)),
            (std::vector<std::string>{first, second, oldest}));
  // The file added without a conversation is left out here, though the unfiltered list above
  // includes it.
  EXPECT_EQ(ids(list_files(*vault_, "c1")), (std::vector<std::string>{same_time_1, oldest}));
  EXPECT_EQ(ids(list_files(*vault_, "c2")), std::vector<std::string>{});
  EXPECT_EQ(info(same_time_1).created_at, "2023-11-14T22:13:21.500+00:00");

  // Deleting the conversation keeps its files, now in no conversation.
  run_sql(*vault_, "DELETE FROM conversations WHERE id = 'c1'");
  // The row survives with its conversation set to null, so the full list still has three files.
  EXPECT_EQ(info(oldest).conversation_id, std::nullopt);
  EXPECT_EQ(ids(list_files(*vault_, std::nullopt)).size(), 3u);
}

TEST_F(FilesStoreTest, AnUnreadableRowFailsTheWholeList) {
  add(std::nullopt, "a.txt");
  const std::string broken = add(std::nullopt, "b.txt");
  // SQLite keeps text that is not a number as text even in an integer column, so this update goes
  // through and the fault shows only when the row is read.
  run_sql(*vault_, "UPDATE vault_files SET extracted_chars = 'çok' WHERE id = '" + broken + "'");
  auto files = list_files(*vault_, std::nullopt);
  // The intact first file is not returned on its own: one bad row turns the whole answer into a
  // database error.
  ASSERT_FALSE(files.has_value());
  EXPECT_EQ(files.error().kind(), AppError::Kind::Database);
}

TEST_F(FilesStoreTest, FinishingWritesTheOutcomeAndCountsCharactersNotBytes) {
  // One row of the table: an outcome and every field it must leave behind. An outcome holding a
  // plain string is a failure with that message, while ExtractedFileText is a success whose flag
  // selects the method, "ocr" for true and "text" for false.
  struct Case {
    const char* label;
    ExtractionOutcome outcome;
    const char* status;
    std::optional<std::string> text;
    std::optional<std::int64_t> chars;
    std::optional<std::string> method;
    std::optional<std::string> error;
  };
  // "Çağrı İşçi" is 10 characters in 15 bytes (each of Ç ğ ı İ ş ç takes two).
  const Case cases[] = {
      {"text reader", ExtractedFileText{"Çağrı İşçi", false}, "ready", "Çağrı İşçi", 10, "text",
       std::nullopt},
      {"recognised", ExtractedFileText{"Çağrı İşçi", true}, "ready", "Çağrı İşçi", 10, "ocr",
       std::nullopt},
      {"failure", std::string("Word belgesi bozuk"), "failed", std::nullopt, std::nullopt,
       std::nullopt, "Word belgesi bozuk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets a new file, so no text or error can carry over from the case before.
    const std::string id = add(std::nullopt, "x.txt");
    finish(id, c.outcome);
    const VaultFileInfo file = info(id);
    EXPECT_EQ(file.status, c.status);
    EXPECT_EQ(file.extracted_chars, c.chars);
    EXPECT_EQ(file.method, c.method);
    EXPECT_EQ(file.error, c.error);
    auto text = file_text(*vault_, id);
    // A failed file still gives a successful result here. Its value is nullopt, which says there
    // is no text, not that the lookup failed.
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.text);
  }
}

TEST_F(FilesStoreTest, ARetryKeepsTheOldTextUntilItsExtractionEndsAndASuccessClearsTheError) {
  const std::string id = add(std::nullopt, "karar.txt", "Karar metni");
  finish(id, ExtractedFileText{"Karar metni", false});

  // Begin hands back the stored name and bytes and sets the status to processing, but leaves the
  // text, its count and its method alone. "Karar metni" has 11 characters, so extracted_chars is
  // still 11 below.
  auto taken = begin_file_processing(*vault_, id);
  ASSERT_TRUE(taken.has_value()) << ::testing::PrintToString(taken.error());
  EXPECT_EQ(taken->name, "karar.txt");
  EXPECT_EQ(taken->bytes, bytes_of("Karar metni"));
  VaultFileInfo file = info(id);
  EXPECT_EQ(file.status, "processing");
  EXPECT_EQ(file.extracted_chars, 11);
  EXPECT_EQ(file.method, "text");
  EXPECT_EQ(*file_text(*vault_, id), "Karar metni");

  finish(id, std::string("Dosya hatası: Input/output error"));
  // The failure above left an error on the row. Starting the next retry already clears it, before
  // any new outcome is known.
  ASSERT_TRUE(begin_file_processing(*vault_, id).has_value());
  file = info(id);
  EXPECT_EQ(file.status, "processing");
  EXPECT_EQ(file.error, std::nullopt);

  // The shorter text comes from a new success, and the error must still be empty after it.
  finish(id, ExtractedFileText{"Yeni", false});
  file = info(id);
  EXPECT_EQ(file.status, "ready");
  EXPECT_EQ(file.error, std::nullopt);

  // An empty file gives no bytes, not a failure.
  const std::string empty = add(std::nullopt, "bos.txt", "");
  auto empty_taken = begin_file_processing(*vault_, empty);
  ASSERT_TRUE(empty_taken.has_value()) << ::testing::PrintToString(empty_taken.error());
  EXPECT_TRUE(empty_taken->bytes.empty());
}

TEST_F(FilesStoreTest, UnknownIdsAndConversationsAnswerAsEachOperationSays) {
  const std::string id = add(std::nullopt, "a.txt");
  const AppError not_found = AppError::other("dosya bulunamadı");
  // SQLite's own text for a refused reference.
  const AppError foreign_key = AppError::database("FOREIGN KEY constraint failed");

  // Deleting or beginning an unknown id is an error, while reading its text answers nullopt, and
  // moving or finishing it succeeds. A caller therefore cannot learn from a move or a finish
  // whether the file exists.
  EXPECT_EQ(error_of(delete_file(*vault_, "yok")), not_found);
  EXPECT_EQ(error_of(begin_file_processing(*vault_, "yok")), not_found);
  EXPECT_EQ(*file_text(*vault_, "yok"), std::nullopt);
  EXPECT_TRUE(move_file(*vault_, "yok", "c1").has_value());
  EXPECT_TRUE(finish_file_processing(*vault_, "yok", ExtractedFileText{"x", false}).has_value());
  // Here the file exists and the conversation does not, so the database's foreign key refuses the
  // change. Adding a file to that conversation fails in the same way.
  EXPECT_EQ(error_of(move_file(*vault_, id, "yok")), foreign_key);
  EXPECT_EQ(error_of(add_file(*vault_, clock_, "yok", "b.txt", "METİN", bytes_of("b"))),
            foreign_key);
  // The refused add left no row behind, so only the first file is counted.
  EXPECT_EQ(integer_of(*vault_, "SELECT count(*) FROM vault_files"), 1);

  ASSERT_TRUE(move_file(*vault_, id, "c2").has_value());
  EXPECT_EQ(info(id).conversation_id, "c2");
  ASSERT_TRUE(delete_file(*vault_, id).has_value());
  // A second delete of the same id is answered like that of an id that never existed.
  EXPECT_EQ(error_of(delete_file(*vault_, id)), not_found);
  EXPECT_EQ(integer_of(*vault_, "SELECT count(*) FROM vault_files"), 0);
}

TEST_F(FilesStoreTest, ARowWithoutBytesCannotBeTakenBackAndIsLeftAsItWas) {
  // What a vault of the first two schema versions stored: no content column value.
  run_sql(*vault_,
          "INSERT INTO vault_files (id, name, kind, status, size_bytes, error, created_at) "
          "VALUES ('eski', 'eski.pdf', 'PDF', 'failed', 10, 'önceki hata', "
          "'2023-01-01T00:00:00+00:00')");
  // Missing content is an error, unlike the empty content in the retry test, which gives zero
  // bytes. The checks below show that a refused begin changes neither the status nor the old
  // error.
  EXPECT_EQ(error_of(begin_file_processing(*vault_, "eski")),
            AppError::other("dosyanın özgün hâli kasada yok"));
  const VaultFileInfo file = info("eski");
  EXPECT_EQ(file.status, "failed");
  EXPECT_EQ(file.error, "önceki hata");
}

TEST_F(FilesStoreTest, InterruptedFilesFailButSparedOnesAndFinishedOnesStay) {
  // Five files cover the cases: a retry that still has its old text, a first run that never ended,
  // one to be spared, one ready and one failed. Only the first two should be changed.
  const std::string retried = add(std::nullopt, "a.txt");
  finish(retried, ExtractedFileText{"eski metin", true});
  ASSERT_TRUE(begin_file_processing(*vault_, retried).has_value());
  const std::string cut_off = add(std::nullopt, "b.txt");
  const std::string spared = add(std::nullopt, "c.txt");
  const std::string ready = add(std::nullopt, "d.txt");
  finish(ready, ExtractedFileText{"hazır", false});
  const std::string failed = add(std::nullopt, "e.txt");
  finish(failed, std::string("kendi hatası"));

  // The second id in the spared list belongs to no file, which must do no harm.
  auto changed = fail_interrupted_files(*vault_, {spared, "başka"});
  ASSERT_TRUE(changed.has_value()) << ::testing::PrintToString(changed.error());
  EXPECT_EQ(*changed, 2u);

  // Reopened, as the next start finds it.
  vault_.reset();
  auto reopened = Vault::open_existing(path(), vault_key(1));
  ASSERT_TRUE(reopened.has_value()) << ::testing::PrintToString(reopened.error());
  vault_.emplace(std::move(*reopened));

  const std::string interrupted = "Uygulama kapandığında işleniyordu — yeniden deneyin.";
  VaultFileInfo file = info(retried);
  EXPECT_EQ(file.status, "failed");
  EXPECT_EQ(file.error, interrupted);
  // The interrupted retry is marked as failed but keeps its earlier result: the 10 characters of
  // "eski metin" and the "ocr" method.
  EXPECT_EQ(file.extracted_chars, 10);
  EXPECT_EQ(file.method, "ocr");
  EXPECT_EQ(*file_text(*vault_, retried), "eski metin");
  EXPECT_EQ(info(cut_off).status, "failed");
  EXPECT_EQ(info(cut_off).error, interrupted);
  EXPECT_EQ(info(spared).status, "processing");
  EXPECT_EQ(info(ready).status, "ready");
  EXPECT_EQ(info(failed).error, "kendi hatası");

  // The bytes stay, so a retry works.
  EXPECT_TRUE(begin_file_processing(*vault_, cut_off).has_value());
  // With nothing spared, two files are processing: the one just restarted and the one spared the
  // first time. The interrupted retry is already failed and is not counted again.
  auto none_spared = fail_interrupted_files(*vault_, {});
  ASSERT_TRUE(none_spared.has_value());
  EXPECT_EQ(*none_spared, 2u);
}

TEST_F(FilesStoreTest, ReadyTextsAreTheConversationsReadyFilesOldestFirst) {
  const std::string first = add("c1", "ilk.txt");
  finish(first, ExtractedFileText{"birinci", false});
  // Makes the first file older than all the later ones, so its place at the front follows from
  // time and not from the id.
  clock_.advance(std::chrono::seconds(1));
  const std::string pending = add("c1", "bekleyen.txt");
  const std::string failed = add("c1", "bozuk.txt");
  finish(failed, std::string("hata"));
  const std::string elsewhere = add("c2", "baska.txt");
  finish(elsewhere, ExtractedFileText{"başka", false});
  const std::string second = add("c1", "son.txt");
  finish(second, ExtractedFileText{"ikinci", false});

  auto texts = ready_file_texts(*vault_, "c1");
  ASSERT_TRUE(texts.has_value()) << ::testing::PrintToString(texts.error());
  // The file still processing, the failed one and the one in 'c2' are all left out, and the
  // remaining two come oldest first, the reverse of the file listing.
  EXPECT_EQ(*texts, (std::vector<FileText>{{"ilk.txt", "birinci"}, {"son.txt", "ikinci"}}));
  (void)pending;
}

}  // namespace
}  // namespace mirvak
