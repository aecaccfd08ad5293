/*
 * Exercises the document commands by name: listing, reading, editing, deleting and exporting
 * documents kept in a vault that the fixture creates. Documents are put in through the store, then
 * read and changed through the commands, so the answers are checked as JSON. For an export, a test
 * queues the path the user would choose in the save dialog, then inspects the requests shown and
 * the folder written to. The failure tests check that an earlier file survives and that no
 * temporary file is left. The rules for suggested file names are tested on their own, without a
 * vault.
 */
#include "commands/document_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "commands/with_open_vault.h"
#include "documents/document_writers.h"
#include "documents/extract_text.h"
#include "support/command_harness.h"
#include "support/dispatch_call.h"
#include "support/recording_responder.h"
#include "vault/stores/documents_store.h"

namespace mirvak {
namespace {

using namespace std::chrono_literals;
using testing::RecordingResponder;
using Bytes = std::vector<std::uint8_t>;

// Answers are compared as JSON text, so the expected strings include their quotes.
constexpr std::string_view kLockedAnswer = R"("Kasa kilitli. Önce kasayı açın.")";
constexpr std::string_view kNotFoundAnswer = R"("belge bulunamadı")";

Bytes file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces stand for the end-of-stream iterator. A file that can't be opened gives no
  // bytes rather than an error.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::filesystem::path& path, std::string_view text) {
  // Opening this way empties an existing file first. The temporary stream closes at the end of the
  // statement, so the bytes are in place for the next one.
  std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> folder_entries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  // Lists names starting with a dot as well, so a hidden temporary file would be noticed. It
  // doesn't descend: a subfolder counts as one name.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A folder that refuses new entries while this lives: no write permission, and, for a process
// that permissions do not stop (root), the file system's immutable flag as well.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::permissions(folder_, std::filesystem::perms(0555));
    // Setting the flag may fail, for instance where the file system doesn't support it. The result
    // is kept for the destructor, and refuses_new_files finds out whether the folder is really
    // closed.
    if (::geteuid() == 0) immutable_ = set_immutable(true);
  }
  ~ReadOnlyFolder() {
    // The flag has to go first: the mode of an immutable folder can't be changed, and an exception
    // from permissions inside a destructor would end the process.
    if (immutable_) set_immutable(false);
    std::filesystem::permissions(folder_, std::filesystem::perms(0755));
  }

  // Whether creating a file in the folder really fails.
  bool refuses_new_files() const {
    // Tries a real file, since neither the mode bits nor the flag can be relied on in each
    // environment. A probe that succeeds is removed at once, so it doesn't appear in later folder
    // listings.
    const auto probe = folder_ / ".probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return true;
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
  }

 private:
  bool set_immutable(bool on) const {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    // The current flags are read first because FS_IOC_SETFLAGS writes the whole set; only the
    // immutable bit changes and the folder's other attributes stay. If reading fails, nothing is
    // written.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  std::filesystem::path folder_;
  // Set only when the flag was really applied, so the destructor doesn't touch flags it didn't
  // change.
  bool immutable_ = false;
};

// The harness's clock starts at 2023-11-14T22:13:20Z; exports go to a folder of the user's.
class DocumentCommandsTest : public testing::CommandHarness {
 protected:
  // Creates out_ empty for each test, so a listing of it shows just what the test and its exports
  // put there.
  DocumentCommandsTest() {
    register_document_commands(table_);
    std::filesystem::create_directories(out_);
  }

  // Creates the vault with two conversations and opens it.
  void open_vault() {
    auto vault = Vault::create(state_.data_dir / "vault.db", Secret(kVaultKeyBytes));
    // A failed ASSERT leaves only this helper; the test that called it carries on with a closed
    // vault.
    ASSERT_TRUE(vault.has_value()) << app_error_message(vault.error());
    // The conversations are inserted with SQL because only the document commands are registered
    // here. Their 't' timestamps appear in none of the expected answers.
    ASSERT_TRUE(vault->connection()
                    .execute("INSERT INTO conversations (id, title, created_at, updated_at) "
                             "VALUES ('c1', 'Kira davası', 't', 't'), ('c2', 'İcra', 't', 't')")
                    .has_value());
    (**state_.current_vault.lock()).emplace(std::move(*vault));
  }

  // Emptying the optional while holding its lock is what the commands then see as a locked vault.
  void lock_vault() { (**state_.current_vault.lock()).reset(); }

  // Stores a document in the open vault.
  std::string add_document(std::string_view conversation_id, std::string_view title,
                           std::string_view content) {
    // Goes straight to the store. The masked text is filled in so that the update test has
    // something to see dropped.
    auto id = with_open_vault(state_, [&](Vault& vault) {
      return create_document(vault, clock_,
                             NewDocument{.conversation_id = conversation_id,
                                         .message_id = std::nullopt,
                                         .title = title,
                                         .content = content,
                                         .masked = "maskeli"});
    });
    // The text after << is built only when the expectation fails, so error() isn't read from a
    // success.
    EXPECT_TRUE(id.has_value()) << app_error_message(id.error());
    // On failure the empty id lets the test go on to a failed lookup instead of reading a value
    // that isn't there.
    return id ? *id : std::string();
  }

  Json stored_document(const std::string& id) { return resolved("document_get", {{"id", id}}); }

  // Depends on temp_ of the base class, which is constructed before this member and destroyed
  // after it.
  const std::filesystem::path out_ = temp_.path() / "out";
};

TEST_F(DocumentCommandsTest, ListAnswersSummariesOfOneConversationOrAll) {
  open_vault();
  const std::string first = add_document("c1", "Kira sözleşmesi", "çğıöşü");
  // Separates the two creation times, so the expected order, newest first, doesn't hang on a tie.
  clock_.advance(1s);
  const std::string second = add_document("c2", "İhtarname", "metin");

  struct Case {
    const char* label;
    Json arguments;
    std::vector<std::string> ids;
  };
  // An absent key and null both mean no filter, while an unknown conversation is a valid filter
  // that matches nothing and answers an empty array.
  const Case cases[] = {
      {"key absent", Json::object(), {second, first}},
      {"null", {{"conversationId", nullptr}}, {second, first}},
      {"one conversation", {{"conversationId", "c1"}}, {first}},
      {"unknown conversation", {{"conversationId", "yok"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Json list = resolved("documents_list", c.arguments);
    ASSERT_TRUE(list.is_array());
    std::vector<std::string> ids;
    for (const auto& summary : list) ids.push_back(summary.at("id").get<std::string>());
    EXPECT_EQ(ids, c.ids);
  }

  const auto answer = call("documents_list", {{"conversationId", "c1"}});
  // The value of chars counts characters, not bytes: the six letters of çğıöşü take 12 bytes in
  // UTF-8 but give 6. The summary holds neither the content nor the masked text.
  EXPECT_EQ(answer.json,
            R"([{"id":")" + first +
                R"(","conversationId":"c1","messageId":null,"title":"Kira sözleşmesi",)"
                R"("conversationTitle":"Kira davası","chars":6,)"
                R"("createdAt":"2023-11-14T22:13:20+00:00",)"
                R"("updatedAt":"2023-11-14T22:13:20+00:00"}])");

  EXPECT_NE(rejected("documents_list", {{"conversationId", 5}}), kLockedAnswer)
      << "an optional text given as a number is refused";
}

TEST_F(DocumentCommandsTest, GetAnswersTheRecordCompactlyAndNullForADetachedDocument) {
  open_vault();
  const std::string id = add_document("c1", "Dilekçe", "ilk satır\n  ikinci");
  // Removes the conversation beneath the document. The document must survive with conversationId
  // null, so code that reads it can't count on a conversation being there.
  ASSERT_TRUE(with_open_vault(state_, [](Vault& vault) {
                return vault.connection().execute("DELETE FROM conversations WHERE id = 'c1'");
              }).has_value());

  const auto answer = call("document_get", {{"id", id}});
  ASSERT_TRUE(answer.resolved) << answer.json;
  // In the raw string \n is the two-character JSON escape, while the stored content holds a real
  // line break. The blanks after it must come back unchanged.
  EXPECT_EQ(answer.json,
            R"({"id":")" + id +
                R"(","conversationId":null,"title":"Dilekçe",)"
                R"("content":"ilk satır\n  ikinci","updatedAt":"2023-11-14T22:13:20+00:00"})");
  EXPECT_EQ(rejected("document_get", {{"id", "yok"}}), kNotFoundAnswer);
}

TEST_F(DocumentCommandsTest, UpdateStoresTheTrimmedTitleAndTheContentAsGiven) {
  open_vault();
  const std::string id = add_document("c1", "Eski", "eski metin");
  // Moves the clock away from the creation time, so updatedAt has to change from 22:13:20 to
  // 22:13:22.
  clock_.advance(2s);

  struct Case {
    const char* label;
    std::string title;
    std::string stored_title;
  };
  // U+00A0 and U+3000 take several bytes in UTF-8, so a trim that looked at single bytes for ASCII
  // blanks would leave them in place.
  const Case cases[] = {
      {"blanks at both ends", "  Dilekçe  ", "Dilekçe"},
      {"tabs and line breaks", "\t\nİtiraz\r\n", "İtiraz"},
      {"no-break and ideographic spaces are white space too", "\u00A0Cevap\u3000", "Cevap"},
      {"inner blanks stay", " Cevap  dilekçesi ", "Cevap  dilekçesi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The content has blanks and line breaks at its ends too, but only the title is trimmed.
    EXPECT_TRUE(
        resolved("document_update", {{"id", id}, {"title", c.title}, {"content", "  içerik \n\n"}})
            .is_null());
    const Json document = stored_document(id);
    EXPECT_EQ(document.at("title"), c.stored_title);
    EXPECT_EQ(document.at("content"), "  içerik \n\n");
    EXPECT_EQ(document.at("updatedAt"), "2023-11-14T22:13:22+00:00");
  }
  // The vault holds a single document, stored with a masked text, so a count of zero means that
  // the update cleared it.
  auto masked_copies = with_open_vault(state_, [](Vault& vault) -> Result<std::int64_t> {
    auto statement =
        vault.connection().prepare("SELECT count(*) FROM documents WHERE masked IS NOT NULL");
    if (!statement) return statement.error();
    // Only an error is checked, because count(*) without grouping gives exactly one row.
    if (auto row = statement->step_to_row(); !row) return row.error();
    return statement->column_int64(0);
  });
  ASSERT_TRUE(masked_copies.has_value());
  EXPECT_EQ(*masked_copies, 0) << "an edit drops the masked copy";
}

TEST_F(DocumentCommandsTest, UpdateRefusesABlankTitleOrAnUnknownDocument) {
  open_vault();
  const std::string id = add_document("c1", "Dilekçe", "metin");
  // With the clock moved on, a refused update that still touched the record would show in
  // updatedAt, which is checked after the table.
  clock_.advance(1s);

  struct Case {
    const char* label;
    std::string id;
    std::string title;
    std::string_view answer;
  };
  const Case cases[] = {
      {"empty title", id, "", R"("belge adı boş olamaz")"},
      {"blanks only", id, "   ", R"("belge adı boş olamaz")"},
      {"white space of every kind", id, "\t\n\u00A0\u2003", R"("belge adı boş olamaz")"},
      {"the title is checked before the document", "yok", " ", R"("belge adı boş olamaz")"},
      {"unknown document", "yok", "Başlık", kNotFoundAnswer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(rejected("document_update", {{"id", c.id}, {"title", c.title}, {"content", "x"}}),
              c.answer);
  }
  const Json document = stored_document(id);
  EXPECT_EQ(document.at("title"), "Dilekçe");
  EXPECT_EQ(document.at("content"), "metin");
  EXPECT_EQ(document.at("updatedAt"), "2023-11-14T22:13:20+00:00");
}

TEST_F(DocumentCommandsTest, DeleteAnswersNullOnceAndThenBelgeBulunamadi) {
  open_vault();
  const std::string id = add_document("c1", "Dilekçe", "metin");
  // A second document in the same conversation shows that only the one named is removed.
  const std::string other = add_document("c1", "Kalan", "metin");
  EXPECT_TRUE(resolved("document_delete", {{"id", id}}).is_null());
  // Deleting again is an error, not a silent success, so a caller that repeats the call has to
  // expect this answer.
  EXPECT_EQ(rejected("document_delete", {{"id", id}}), kNotFoundAnswer);
  EXPECT_EQ(rejected("document_get", {{"id", id}}), kNotFoundAnswer);
  EXPECT_EQ(resolved("documents_list", Json::object()).size(), 1u);
  EXPECT_EQ(stored_document(other).at("title"), "Kalan");
}

TEST(ExportFileStem, ReplacesForbiddenCharactersTrimsCutsAndFallsBack) {
  const auto repeated = [](std::string_view letter, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += letter;
    return text;
  };
  // The letter ğ takes two bytes, so this is 80 characters but 160 bytes. A limit counted in bytes
  // would keep only 40 letters.
  const std::string eighty_g = repeated("ğ", 80);
  struct Case {
    const char* label;
    std::string title;
    std::string stem;
  };
  const Case cases[] = {
      {"colon and slash", "Dava: 2024/15 Esas", "Dava- 2024-15 Esas"},
      {"all nine characters", "a\"b*c/d:e<f>g?h\\i|j", "a-b-c-d-e-f-g-h-i-j"},
      {"only question marks", "???", "---"},
      {"blank title", "   ", "Belge"},
      {"empty title", "", "Belge"},
      {"white space around is trimmed after replacing", " \t?Dilekçe? \n", "-Dilekçe-"},
      {"control characters stay",
       "a\x01"
       "b",
       "a\x01"
       "b"},
      {"100 Turkish letters keep the first 80", eighty_g + repeated("ç", 20), eighty_g},
      {"a blank at the cut stays", std::string(79, 'a') + " bcd", std::string(79, 'a') + " "},
      {"exactly 80 characters", std::string(80, 'x'), std::string(80, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The steps run in a fixed order: replace, trim, cut. So " \t?Dilekçe? \n" first gets hyphens,
    // then loses its outer blanks, giving "-Dilekçe-". With 79 letters followed by " bcd", the cut
    // at 80 leaves a blank at the end, because no trim follows it.
    EXPECT_EQ(export_file_stem(c.title), c.stem);
  }
}

// Each format's text, read back by our extraction, is the content with every line ended.
TEST_F(DocumentCommandsTest, ExportWritesDocxOrUdfWhereTheUserChose) {
  open_vault();
  // Combines an empty line, tabs, leading blanks and Turkish letters, which a document format
  // could lose. It has no final line break, so the one added on reading back can be seen.
  const std::string content =
      "T.C.\nİSTANBUL 2. AĞIR CEZA MAHKEMESİ\n\n\tDavacı:\tÇağrı Işık\n    girintili satır";
  const std::string id = add_document("c1", "Dava: 2024/15 Esas", content);

  struct Case {
    const char* format;
    const char* filter_name;
    const char* file_name;
  };
  const Case cases[] = {
      {"docx", "Word belgesi", "dilekçe.docx"},
      {"udf", "UYAP belgesi (UDF)", "dilekçe.udf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // Drops the request of the previous pass, so that exactly one is expected below.
    shell_.dialogs.forget_shown();
    const auto target = out_ / c.file_name;
    // A longer earlier file at the target is replaced whole, not overwritten in part.
    write_bytes(target, std::string(200'000, 'x'));
    // Has to be queued before the call, because the dialog takes its answer while the export runs.
    shell_.dialogs.save_answers.push_back(target);

    const Json answer = resolved("document_export", {{"id", id}, {"format", c.format}});
    EXPECT_EQ(answer, target.string());

    const auto shown = shell_.dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    const auto& request = shown[0];
    EXPECT_EQ(request.title, "Belgeyi kaydet");
    // The suggestion comes from the document's title made fit for a file name; the file itself
    // goes to the path chosen in the dialog.
    EXPECT_EQ(request.suggested_name, std::string("Dava- 2024-15 Esas.") + c.format);
    EXPECT_EQ(request.filter.name, c.filter_name);
    EXPECT_EQ(request.filter.extensions, std::vector<std::string>{c.format});

    const Bytes written = file_bytes(target);
    auto text = extract_raw_text(written, c.file_name, 0);
    ASSERT_TRUE(text.has_value()) << app_error_message(text.error());
    EXPECT_EQ(text->text, content + "\n");
    // Both names are allowed because the docx from the first pass is still there during the
    // second. A further name would be a leftover temporary file.
    for (const auto& name : folder_entries(out_)) {
      EXPECT_TRUE(name == "dilekçe.docx" || name == "dilekçe.udf") << "left behind: " << name;
    }
  }
}

TEST_F(DocumentCommandsTest, ExportWritesNothingWhenTheDialogGivesNoLocalFile) {
  open_vault();
  const std::string id = add_document("c1", "   ", "metin");
  struct Case {
    const char* label;
    std::optional<std::filesystem::path> answer;
  };
  // None of these counts as an error: the command resolves with null. A relative path is treated
  // like a cancelled dialog, not resolved against the working directory.
  const Case cases[] = {
      {"cancelled", std::nullopt},
      {"an empty path", std::filesystem::path()},
      {"a path that names no local file", std::filesystem::path("göreli-belge.udf")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    shell_.dialogs.forget_shown();
    shell_.dialogs.save_answers.push_back(c.answer);
    EXPECT_TRUE(resolved("document_export", {{"id", id}, {"format", "udf"}}).is_null());
    const auto shown = shell_.dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    // The stored title is only blanks, so the suggestion falls back to Belge.
    EXPECT_EQ(shown[0].suggested_name, "Belge.udf");
  }
  // A relative path would land in the working directory of the test process, where the listing of
  // out_ wouldn't show it.
  EXPECT_FALSE(std::filesystem::exists("göreli-belge.udf"));
  EXPECT_TRUE(folder_entries(out_).empty());
}

TEST_F(DocumentCommandsTest, ExportAnswersAPathThatIsNotUtf8WithReplacementCharacters) {
  open_vault();
  const std::string id = add_document("c1", "Dilekçe", "metin");
  // The byte 0xff occurs in no valid UTF-8 text, but Linux accepts it in a file name.
  const auto target = out_ / "belge\xff.udf";
  shell_.dialogs.save_answers.push_back(target);

  // JSON text has to be UTF-8, so the byte is answered as U+FFFD. The answered path is therefore
  // for display and may not lead back to the file.
  EXPECT_EQ(resolved("document_export", {{"id", id}, {"format", "udf"}}),
            out_.string() + "/belge\uFFFD.udf");
  EXPECT_TRUE(std::filesystem::is_regular_file(target)) << "written under the name chosen";
}

TEST_F(DocumentCommandsTest, ExportRefusesAnUnknownFormatOrDocumentBeforeAnyDialog) {
  open_vault();
  const std::string id = add_document("c1", "Dilekçe", "metin");
  struct Case {
    const char* label;
    std::string id;
    std::string format;
    std::string answer;
  };
  // Formats match exactly, with no change of case or trimming, and the refused text is repeated in
  // the message as it was given.
  const Case cases[] = {
      {"format in upper case", id, "DOCX", R"("bilinmeyen biçim: DOCX")"},
      {"another format", id, "pdf", R"("bilinmeyen biçim: pdf")"},
      {"empty format", id, "", R"("bilinmeyen biçim: ")"},
      {"format with a blank", id, "udf ", R"("bilinmeyen biçim: udf ")"},
      {"unknown document", "yok", "docx", std::string(kNotFoundAnswer)},
      {"the document is read before the format is checked", "yok", "DOCX",
       std::string(kNotFoundAnswer)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Queued although no dialog should open: if one did, the export could go ahead and leave
    // x.docx for the checks after the loop.
    shell_.dialogs.save_answers.push_back(out_ / "x.docx");
    EXPECT_EQ(rejected("document_export", {{"id", c.id}, {"format", c.format}}), c.answer);
    // The unused answer is taken out again, so that the rows don't pile up answers for one
    // another.
    shell_.dialogs.save_answers.clear();
  }
  EXPECT_TRUE(shell_.dialogs.shown().empty());
  EXPECT_TRUE(folder_entries(out_).empty());
}

TEST_F(DocumentCommandsTest, FailingExportLeavesTheEarlierFileUntouchedAndAnswersIo) {
  open_vault();
  const std::string id = add_document("c1", "Dilekçe", "yeni metin");
  const auto folder = out_ / "salt-okunur";
  std::filesystem::create_directories(folder);
  const auto target = folder / "dilekçe.docx";
  // Written while the folder still accepts new files, so it has to come before the ReadOnlyFolder.
  write_bytes(target, "önceki belge");

  // A folder's permissions don't stop writes into a file it already holds, so a failure here shows
  // that the export needs a new entry beside the target. As a local object this is destroyed
  // before the fixture, which opens the folder again in time for the cleanup.
  ReadOnlyFolder read_only(folder);
  if (!read_only.refuses_new_files()) {
    GTEST_SKIP() << "this file system lets the test write into a read-only folder";
  }
  shell_.dialogs.save_answers.push_back(target);
  const std::string answer = rejected("document_export", {{"id", id}, {"format", "docx"}});
  // rfind with position 0 can match only at the start, which makes this a test for the prefix.
  EXPECT_EQ(answer.rfind(R"("Dosya hatası: )", 0), 0u) << answer;
  // The compared length is that of the prefix with both quotes, so a longer answer must have text
  // after the colon.
  EXPECT_GT(answer.size(), std::string_view(R"("Dosya hatası: ")").size())
      << "with the system's text";
  const Bytes kept = file_bytes(target);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "önceki belge");
  EXPECT_EQ(folder_entries(folder), std::set<std::string>{"dilekçe.docx"});
}

TEST_F(DocumentCommandsTest, ExportThatCannotTakeThePlaceOfTheTargetLeavesNoTemporaryFile) {
  // The bytes reach a temporary file before the rename onto a folder fails.
  open_vault();
  const std::string id = add_document("c1", "Dilekçe", "metin");
  const auto target = out_ / "klasör.udf";
  // A file can't be renamed onto a folder. The inner folder shows afterwards that the target
  // wasn't emptied or removed to make room.
  std::filesystem::create_directories(target / "içindeki");
  shell_.dialogs.save_answers.push_back(target);

  const std::string answer = rejected("document_export", {{"id", id}, {"format", "udf"}});
  EXPECT_EQ(answer.rfind(R"("Dosya hatası: )", 0), 0u) << answer;
  EXPECT_TRUE(std::filesystem::is_directory(target / "içindeki"));
  // Only the target is left, so the temporary file was cleaned up after the failed rename.
  EXPECT_EQ(folder_entries(out_), std::set<std::string>{"klasör.udf"});
}

TEST_F(DocumentCommandsTest, ExportHoldsNoVaultLockWhileTheDialogIsOpen) {
  open_vault();
  const std::string id = add_document("c1", "Dilekçe", "okunan metin");
  // The user locks the vault from another thread while choosing where to save; that could
  // not finish if the export still held the vault lock.
  shell_.dialogs.while_shown = [this] { std::thread([this] { lock_vault(); }).join(); };
  const auto target = out_ / "dilekçe.docx";
  shell_.dialogs.save_answers.push_back(target);

  // The vault is closed by the time the file is written, so the export has to take the content out
  // of it before the dialog opens. If it still held the lock, this call would hang instead of
  // failing.
  EXPECT_EQ(resolved("document_export", {{"id", id}, {"format", "docx"}}), target.string());
  auto text = extract_raw_text(file_bytes(target), "dilekçe.docx", 0);
  ASSERT_TRUE(text.has_value()) << app_error_message(text.error());
  EXPECT_EQ(text->text, "okunan metin\n");
  // Confirms that the vault really was locked during the dialog, without which the checks above
  // would prove little.
  EXPECT_EQ(rejected("document_get", {{"id", id}}), kLockedAnswer);
}

}  // namespace
}  // namespace mirvak
