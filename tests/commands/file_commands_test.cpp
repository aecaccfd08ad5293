/*
 * Drives the file commands by name with JSON arguments against a real encrypted-at-path vault in a
 * temporary directory, with queued answers standing for the user's picks in the open dialog. An
 * import stores rows as "processing" and hands them to background threads, which take one shared
 * extraction lock, write the outcome and send "files-changed". Tests hold that lock to freeze
 * files in "processing", end the scope to let the threads go, and call wait_for_extractions_idle
 * before they read outcomes or events. Waiting while still holding the lock would never end.
 */
#include "commands/file_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/extraction_job.h"
#include "commands/with_open_vault.h"
#include "documents/document_writers.h"
#include "support/command_harness.h"
#include "support/dispatch_call.h"
#include "support/recording_responder.h"
#include "support/vault_test_support.h"
#include "vault/stores/files_store.h"

namespace mirvak {
namespace {

using testing::RecordingResponder;

// Binary mode keeps "\n" as one byte on every platform, which the exact byte sizes expected below
// depend on. An existing file of the same name is replaced.
void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The message a rejected call carries, as the page shows it.
std::string rejection(const std::string& message) { return Json(message).dump(); }

const std::string kLocked = "Kasa kilitli. Önce kasayı açın.";
// The error that opening the vault gives to a file still marked "processing" with no extraction
// behind it.
const std::string kInterrupted = "Uygulama kapandığında işleniyordu — yeniden deneyin.";

// Fixture with an open vault that holds one conversation, "c1", and a separate directory for the
// files the dialog answers with. The lock and unlock helpers reopen the same vault file, so rows
// survive between them.
class FileCommandsTest : public testing::CommandHarness {
 protected:
  // The directory has to exist before picked() runs, because opening an output stream creates a
  // file but no parent directories.
  FileCommandsTest() {
    register_file_commands(table_);
    std::filesystem::create_directory(picked_dir());
  }

  // Extraction threads work on state_, which belongs to the base class and is destroyed after this
  // body. Waiting here keeps a test that ends early, or never waits itself, from leaving a thread
  // with a dead state_.
  ~FileCommandsTest() override { wait_for_extractions_idle(state_); }

  // The vault is made here and not in the constructor because the ASSERT macros return from the
  // function, which a constructor does not allow.
  void SetUp() override {
    auto created = Vault::create(vault_path(), vault_test::vault_key(1));
    ASSERT_TRUE(created.has_value()) << app_error_message(created.error());
    // The row goes in by SQL since this fixture registers no conversation commands. It satisfies
    // the foreign key for tests that file something under "c1"; "yok" stays an id with no row.
    ASSERT_TRUE(created->connection()
                    .execute("INSERT INTO conversations (id, title, created_at, updated_at) "
                             "VALUES ('c1', 'Kira davası', '2023-01-01T00:00:00+00:00', "
                             "'2023-01-01T00:00:00+00:00')")
                    .has_value());
    install(std::move(*created));
  }

  std::filesystem::path vault_path() const { return temp_.path() / "vault.db"; }
  std::filesystem::path picked_dir() const { return temp_.path() / "secilen"; }

  // A file the user can pick, with `bytes` as its content.
  std::filesystem::path picked(const std::string& name, std::string_view bytes) {
    // Picking the same name twice in one test overwrites the first file, so tests that need two
    // files use two names.
    const auto path = picked_dir() / name;
    write_bytes(path, bytes);
    return path;
  }

  void install(Vault vault) { vault_test::install_vault(state_, std::move(vault)); }
  void lock_vault() { vault_test::close_vault(state_); }

  // Opens the vault again the way an unlock does: settle the files, then install, in one hold.
  void unlock_vault() {
    // Path and key must be the ones SetUp used, or the stored rows could not be read back.
    auto opened = Vault::open_existing(vault_path(), vault_test::vault_key(1));
    ASSERT_TRUE(opened.has_value()) << app_error_message(opened.error());
    // Taken before settling and kept until the vault is installed. If it were released in between,
    // an extraction could finish, find no open vault, and have its outcome miss the settling that
    // has just run.
    auto guard = state_.current_vault.lock();
    ASSERT_TRUE(guard.has_value());
    // Settling works on the vault passed in, because the one in state_ is still closed at this
    // point.
    auto settled = settle_files_on_open(state_, *opened);
    ASSERT_TRUE(settled.has_value()) << app_error_message(settled.error());
    **guard = std::move(*opened);
  }

  // Answers the next open dialog with `paths` and returns the list of files that were stored,
  // which may be shorter than `paths`. A null conversation stores them outside any conversation.
  // For imports expected to fail, tests queue the answer themselves and use rejected().
  Json add_files(std::vector<std::filesystem::path> paths, Json conversation = nullptr) {
    // Queued before the call because the command asks the dialog while it runs.
    shell_.dialogs.open_answers.push_back(std::move(paths));
    return resolved("files_add", {{"conversationId", conversation}});
  }

  // The file list of the whole vault, by file id.
  std::map<std::string, Json> files_by_id() {
    // Keyed by id, so the size counts distinct files and the order of the list plays no part.
    std::map<std::string, Json> files;
    for (const auto& file : resolved("files_list", {{"conversationId", nullptr}})) {
      files[file["id"].get<std::string>()] = file;
    }
    return files;
  }

  // File ids in the order their events were sent, counted from the start of the test: the snapshot
  // does not clear the record, so a retry adds to the earlier events. Any other event name fails
  // the test.
  std::vector<std::string> changed_events() {
    std::vector<std::string> ids;
    for (const auto& [event, payload] : shell_.events.snapshot()) {
      EXPECT_EQ(event, "files-changed");
      ids.push_back(payload.get<std::string>());
    }
    return ids;
  }
};

// Keeps the order of the answer, so it can be compared directly with another list or indexed by
// position.
std::vector<std::string> ids_of(const Json& files) {
  std::vector<std::string> ids;
  for (const auto& file : files) ids.push_back(file["id"].get<std::string>());
  return ids;
}

TEST_F(FileCommandsTest, ImportedFilesStartProcessingAndEachEndsReadyOrFailedWithOneEvent) {
  auto docx = write_docx("Sözleşme", "Kira sözleşmesi\nMadde 1");
  ASSERT_TRUE(docx.has_value());
  const auto text_path = picked("dilekçe.txt", "Davacı Ahmet Yılmaz\n");
  const auto docx_path = picked(
      "sözleşme.docx", std::string_view(reinterpret_cast<const char*>(docx->data()), docx->size()));
  const auto broken_path = picked("bozuk.docx", "bu bir zip değil");
  const auto refused_path = picked("notlar.xyz", "x");

  Json added;
  {
    // While an extraction holds the lock, every imported file waits as "processing".
    std::unique_lock running(extraction_lock(state_));
    // The order matters: the events checked at the end follow it. The last path has an extension
    // that is not accepted.
    added = add_files({text_path, docx_path, broken_path, refused_path});
    // Four picked, three stored: the refused file is left out without failing the import of the
    // others.
    ASSERT_EQ(added.size(), 3u) << added.dump();
    for (const auto& file : added) {
      EXPECT_EQ(file["status"], "processing");
      EXPECT_EQ(file["extractedChars"], nullptr);
      EXPECT_EQ(file["method"], nullptr);
      EXPECT_EQ(file["error"], nullptr);
      EXPECT_EQ(file["conversationId"], nullptr);
      // This is Unix time 1700000000, so the stamp comes from the harness's clock and not from the
      // system.
      EXPECT_EQ(file["createdAt"], "2023-11-14T22:13:20+00:00");
      // A file without text yet answers null; it is not an error to ask.
      EXPECT_EQ(resolved("file_text", {{"id", file["id"]}}), nullptr);
    }
    EXPECT_EQ(files_by_id().size(), 3u);
    // Checked while the lock is held, when no extraction can have finished: storing a file sends
    // no event by itself.
    EXPECT_TRUE(shell_.events.snapshot().empty());
  }
  // Has to stand after the scope above, since the threads cannot finish until `running` is
  // released.
  wait_for_extractions_idle(state_);

  const auto shown = shell_.dialogs.shown();
  EXPECT_EQ(shown.size(), 1u);
  // EXPECT does not stop the test, so back() needs its own guard against an empty list.
  if (!shown.empty()) {
    EXPECT_EQ(shown.back().title, "Kasaya belge ekle");
    EXPECT_EQ(shown.back().filter.name, "Belgeler (PDF, UDF, EYP, TIFF, görüntü, DOCX)");
    EXPECT_EQ(shown.back().filter.extensions,
              (std::vector<std::string>{"pdf", "udf", "eyp", "tif", "tiff", "png", "jpg", "jpeg",
                                        "docx", "txt"}));
    EXPECT_TRUE(shown.back().allow_multiple);
  }

  // The nullable columns are Json so that null can be expected and compared like a value. Worked
  // counts: "Kira sözleşmesi" is 15 characters, plus the line break and the 7 of "Madde 1" gives
  // 23. The text file has 22 bytes with its final line break, while its 19 characters leave that
  // break out. "bu bir zip değil" is 16 characters but 17 bytes, because "ğ" takes two.
  struct Expected {
    const char* name;
    const char* kind;
    std::int64_t size_bytes;
    const char* status;
    Json chars;
    Json method;
    Json error;
    Json text;
  };
  // Sizes are the files' bytes; counts are characters ("ı", "ö", "ş" take two bytes each).
  const Expected expected[] = {
      {"dilekçe.txt", "METİN", 22, "ready", 19, "text", nullptr, "Davacı Ahmet Yılmaz"},
      {"sözleşme.docx", "DOCX", static_cast<std::int64_t>(docx->size()), "ready", 23, "text",
       nullptr, "Kira sözleşmesi\nMadde 1"},
      {"bozuk.docx", "DOCX", 17, "failed", nullptr, nullptr, "Word belgesi açılamadı", nullptr},
  };
  auto files = files_by_id();
  // Ids are given out when a file is stored, so the expected rows are found through their names.
  std::map<std::string, std::string> id_by_name;
  for (const auto& [id, file] : files) id_by_name[file["name"].get<std::string>()] = id;
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    // Must stop the test here: operator[] below would otherwise insert an empty entry for the
    // missing name and compare against that.
    ASSERT_TRUE(id_by_name.contains(e.name));
    const Json& file = files[id_by_name[e.name]];
    EXPECT_EQ(file["kind"], e.kind);
    EXPECT_EQ(file["sizeBytes"], e.size_bytes);
    EXPECT_EQ(file["status"], e.status);
    EXPECT_EQ(file["extractedChars"], e.chars);
    EXPECT_EQ(file["method"], e.method);
    EXPECT_EQ(file["error"], e.error);
    EXPECT_EQ(resolved("file_text", {{"id", file["id"]}}), e.text);
  }
  // One event per file, in the order the files were stored.
  EXPECT_EQ(changed_events(),
            (std::vector<std::string>{id_by_name["dilekçe.txt"], id_by_name["sözleşme.docx"],
                                      id_by_name["bozuk.docx"]}));
}

// Two separate files_add calls give two batches that compete for one extraction lock.
TEST_F(FileCommandsTest, TwoImportsExtractOneAtATimeAndEachFileGetsItsOwnEvent) {
  Json first;
  Json second;
  {
    std::unique_lock running(extraction_lock(state_));
    // The call returns while the lock is held, so an import does not wait for its own extraction.
    first = add_files({picked("bir.txt", "birinci")});
    second = add_files({picked("iki.txt", "ikinci")});
    // Both threads wait for the one extraction lock.
    for (const auto& [id, file] : files_by_id()) EXPECT_EQ(file["status"], "processing");
  }
  wait_for_extractions_idle(state_);
  auto events = changed_events();
  // Which batch gets the lock first is left to the scheduler, so both sides are sorted before they
  // are compared.
  std::sort(events.begin(), events.end());
  auto expected = std::vector<std::string>{ids_of(first)[0], ids_of(second)[0]};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(events, expected);
  for (const auto& [id, file] : files_by_id()) EXPECT_EQ(file["status"], "ready");
}

// Neither the path nor the content is used to recognise a file: each import gets its own row and
// id.
TEST_F(FileCommandsTest, TheSameFileAddedTwiceIsStoredTwice) {
  const auto path = picked("aynı.txt", "aynı");
  const auto first = ids_of(add_files({path}));
  const auto second = ids_of(add_files({path}));
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(first, second);
  EXPECT_EQ(files_by_id().size(), 2u);
}

TEST_F(FileCommandsTest, TheDialogAndTheFilesDecideWhatIsStored) {
  // An empty file of the largest size accepted, and one byte more: sparse, so cheap to make.
  const auto at_limit = picked_dir() / "sinirda.udf";
  // The file must exist before resize_file can extend it.
  write_bytes(at_limit, "");
  // kMaxImportBytes is 50 × 1024 × 1024 = 52,428,800, and the limit is inclusive: this size is
  // stored and one byte more is refused.
  std::filesystem::resize_file(at_limit, kMaxImportBytes);
  const auto over_limit = picked_dir() / "fazla.pdf";
  write_bytes(over_limit, "");
  std::filesystem::resize_file(over_limit, kMaxImportBytes + 1);
  const auto refused = picked("notlar.xyz", "x");

  // Cancelling stores nothing.
  shell_.dialogs.open_answers.push_back({});
  // A cancelled dialog resolves with an empty list and is not reported as an error.
  EXPECT_EQ(resolved("files_add", {{"conversationId", nullptr}}), Json::array());

  // Only refused files: every note, in order.
  shell_.dialogs.open_answers.push_back({over_limit, refused, picked_dir() / ".."});
  // With nothing stored, the notes are joined with "; " into one rejection. A path ending in ".."
  // has no usable file name, so its note says "belge" instead. The empty arguments also show that
  // conversationId may be left out.
  EXPECT_EQ(rejected("files_add", Json::object()),
            rejection("fazla.pdf: 50 MB'tan büyük; notlar.xyz: desteklenmeyen tür; "
                      "belge: desteklenmeyen tür"));
  EXPECT_TRUE(files_by_id().empty());

  // One stored file: the notes of the others are not reported.
  const Json added = add_files({over_limit, at_limit, refused, picked("DAVA.PDF", "%PDF-bozuk")});
  ASSERT_EQ(added.size(), 2u) << added.dump();
  std::map<std::string, Json> by_name;
  for (const auto& file : added) by_name[file["name"].get<std::string>()] = file;
  EXPECT_EQ(by_name["sinirda.udf"]["sizeBytes"], 52'428'800);
  EXPECT_EQ(by_name["sinirda.udf"]["kind"], "UDF");
  // The extension is compared without regard to case, while the name keeps the spelling it was
  // picked with.
  EXPECT_EQ(by_name["DAVA.PDF"]["kind"], "PDF");
  wait_for_extractions_idle(state_);
  auto files = files_by_id();
  // Import looks at extension and size, not at content: a file of zero bytes is stored and fails
  // later, in its extraction.
  EXPECT_EQ(files[by_name["sinirda.udf"]["id"]]["error"], "UDF dosyası açılamadı");
  const std::string error = files[by_name["DAVA.PDF"]["id"]]["error"].get<std::string>();
  // rfind with position 0 tests for a prefix. The rest of the message describes the PDF failure
  // and is left open here.
  EXPECT_EQ(error.rfind("DAVA.PDF okunamadı: ", 0), 0u) << error;
}

TEST_F(FileCommandsTest, FilesAddedToAConversationBelongToItAndAnUnknownOneStoresNothing) {
  const Json added = add_files({picked("ek.txt", "ek")}, "c1");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0]["conversationId"], "c1");
  EXPECT_EQ(ids_of(resolved("files_list", {{"conversationId", "c1"}})), ids_of(added));

  shell_.dialogs.open_answers.push_back({picked("baska.txt", "b")});
  // The database itself refuses the unknown conversation, through the foreign key, when the row is
  // inserted.
  EXPECT_EQ(rejected("files_add", {{"conversationId", "yok"}}),
            rejection("Veritabanı hatası: FOREIGN KEY constraint failed"));
  EXPECT_EQ(files_by_id().size(), 1u);
}

TEST_F(FileCommandsTest, FilesStoredBeforeAFailedImportAreStillExtracted) {
  // A missing file ends the import after the first file was stored; that file must not be
  // left "processing" with nothing to extract it.
  const auto stored = picked("ilk.txt", "ilk dosya");
  // The second path is never written to disk, so reading it fails after the first file already has
  // its row.
  shell_.dialogs.open_answers.push_back({stored, picked_dir() / "kayip.txt"});
  // The caller gets an error and no list of ids, so the stored file can be found only through
  // files_list and its event.
  EXPECT_EQ(rejected("files_add", {{"conversationId", nullptr}}),
            rejection("Dosya hatası: No such file or directory (2)"));
  wait_for_extractions_idle(state_);
  auto files = files_by_id();
  ASSERT_EQ(files.size(), 1u);
  const Json& file = files.begin()->second;
  EXPECT_EQ(file["status"], "ready");
  // One event, for the stored file; the missing one never had an id to announce.
  EXPECT_EQ(changed_events(), std::vector<std::string>{file["id"].get<std::string>()});
}

TEST_F(FileCommandsTest, RetryRunsTheExtractionAgain) {
  const std::string id = ids_of(add_files({picked("karar.docx", "bozuk")}))[0];
  wait_for_extractions_idle(state_);
  EXPECT_EQ(files_by_id()[id]["error"], "Word belgesi açılamadı");

  // The stored bytes are repaired behind the store's back, so the retry can succeed.
  auto docx = write_docx("Karar", "Hüküm");
  ASSERT_TRUE(docx.has_value());
  // Writes to the table directly, because the test needs new content under the same id. The lambda
  // names its return type since its returns mix errors with the result of run().
  auto repaired = with_open_vault(state_, [&](Vault& vault) -> Result<void> {
    auto statement =
        vault.connection().prepare("UPDATE vault_files SET content = ?2 WHERE id = ?1");
    if (!statement) return statement.error();
    if (auto bound = statement->bind_text(1, id); !bound) return bound.error();
    if (auto bound = statement->bind_blob(2, *docx); !bound) return bound.error();
    return statement->run();
  });
  ASSERT_TRUE(repaired.has_value());

  {
    // Held so that the state between the retry and its outcome can be seen: back to "processing"
    // with the old error cleared.
    std::unique_lock running(extraction_lock(state_));
    // Resolves although the lock is taken, so the command starts the extraction and does not wait
    // for it.
    EXPECT_EQ(resolved("file_retry", {{"id", id}}), nullptr);
    const Json file = files_by_id()[id];
    EXPECT_EQ(file["status"], "processing");
    EXPECT_EQ(file["error"], nullptr);
  }
  wait_for_extractions_idle(state_);
  const Json file = files_by_id()[id];
  EXPECT_EQ(file["status"], "ready");
  EXPECT_EQ(file["error"], nullptr);
  EXPECT_EQ(resolved("file_text", {{"id", id}}), "Hüküm");
  // The failed first run and the successful retry each sent one event for the same id.
  EXPECT_EQ(changed_events(), (std::vector<std::string>{id, id}));

  // An unknown id starts nothing and sends nothing.
  EXPECT_EQ(rejected("file_retry", {{"id", "yok"}}), rejection("dosya bulunamadı"));
  // If the refused retry had started a thread after all, its event would have arrived by the time
  // the count is read.
  wait_for_extractions_idle(state_);
  EXPECT_EQ(changed_events().size(), 2u);
}

TEST_F(FileCommandsTest, AttachDeleteAndReadOnStoredAndUnknownFiles) {
  const std::string id = ids_of(add_files({picked("ek.txt", "ek metni")}))[0];
  wait_for_extractions_idle(state_);

  EXPECT_EQ(resolved("file_attach", {{"id", id}, {"conversationId", "c1"}}), nullptr);
  EXPECT_EQ(ids_of(resolved("files_list", {{"conversationId", "c1"}})),
            std::vector<std::string>{id});
  // An unknown file id is accepted and changes nothing, whereas an unknown conversation below is
  // refused by the foreign key.
  EXPECT_EQ(resolved("file_attach", {{"id", "yok"}, {"conversationId", "c1"}}), nullptr);
  EXPECT_EQ(rejected("file_attach", {{"id", id}, {"conversationId", "yok"}}),
            rejection("Veritabanı hatası: FOREIGN KEY constraint failed"));
  EXPECT_EQ(resolved("file_text", {{"id", id}}), "ek metni");
  // The same null as for a file without text, so the answer does not tell the two apart.
  EXPECT_EQ(resolved("file_text", {{"id", "yok"}}), nullptr);

  EXPECT_EQ(resolved("file_delete", {{"id", id}}), nullptr);
  // Deleting is not repeatable: the second call finds no row and is refused, as is a retry of the
  // deleted file.
  EXPECT_EQ(rejected("file_delete", {{"id", id}}), rejection("dosya bulunamadı"));
  EXPECT_EQ(rejected("file_retry", {{"id", id}}), rejection("dosya bulunamadı"));
  EXPECT_TRUE(files_by_id().empty());
}

TEST_F(FileCommandsTest, AFileDeletedDuringItsExtractionIsGoneAndStillAnnounced) {
  std::string id;
  {
    // Holding the lock makes sure the delete comes before the extraction, whatever the thread
    // timing.
    std::unique_lock running(extraction_lock(state_));
    id = ids_of(add_files({picked("gecici.txt", "geçici")}))[0];
    EXPECT_EQ(resolved("file_delete", {{"id", id}}), nullptr);
  }
  wait_for_extractions_idle(state_);
  EXPECT_TRUE(files_by_id().empty());
  // The thread still ends with its event although there is no row left to update.
  EXPECT_EQ(changed_events(), std::vector<std::string>{id});
}

TEST_F(FileCommandsTest, LockingDuringAnExtractionLosesNoOutcome) {
  std::vector<std::string> ids;
  {
    std::unique_lock running(extraction_lock(state_));
    ids = ids_of(add_files({picked("a.txt", "birinci metin"), picked("b.docx", "bozuk")}));
    // Closes the vault while both extractions are still waiting, so their outcomes appear when no
    // vault is open.
    lock_vault();
  }
  // The writes find no open vault; the threads end without waiting for one.
  wait_for_extractions_idle(state_);
  // Events go out even though nothing could be written to the vault yet.
  auto events = changed_events();
  std::sort(events.begin(), events.end());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(events, ids);

  // Settling on open brings in the outcomes reached while the vault was closed. Without that, both
  // rows would still read "processing" or be failed as interrupted.
  unlock_vault();
  std::map<std::string, Json> by_name;
  for (const auto& [id, file] : files_by_id()) by_name[file["name"].get<std::string>()] = file;
  EXPECT_EQ(by_name["a.txt"]["status"], "ready");
  EXPECT_EQ(resolved("file_text", {{"id", by_name["a.txt"]["id"]}}), "birinci metin");
  EXPECT_EQ(by_name["b.docx"]["status"], "failed");
  EXPECT_EQ(by_name["b.docx"]["error"], "Word belgesi açılamadı");
}

TEST_F(FileCommandsTest, AnUnlockSparesFilesBeingExtractedAndFailsOnlyAbandonedOnes) {
  // A row left "processing" by an earlier run of the program, with no extraction behind it.
  auto abandoned = with_open_vault(state_, [&](Vault& vault) {
    const std::uint8_t byte = 'x';
    // Calls the store directly, which adds the row without starting an extraction as files_add
    // would.
    return add_file(vault, clock_, std::nullopt, "eski.txt", "METİN", std::span(&byte, 1));
  });
  ASSERT_TRUE(abandoned.has_value());

  std::string running_id;
  {
    std::unique_lock running(extraction_lock(state_));
    // This file is also "processing", but a thread is waiting to extract it.
    running_id = ids_of(add_files({picked("yeni.txt", "yeni metin")}))[0];
    lock_vault();
    unlock_vault();
    auto files = files_by_id();
    // Both rows look alike in the vault, so settling has to tell them apart by whether an
    // extraction is pending in the running program.
    EXPECT_EQ(files[running_id]["status"], "processing");
    EXPECT_EQ(files[*abandoned]["status"], "failed");
    EXPECT_EQ(files[*abandoned]["error"], kInterrupted);
  }
  wait_for_extractions_idle(state_);
  // The waiting thread writes its outcome to the reopened vault, not to the one that was open when
  // it started.
  EXPECT_EQ(files_by_id()[running_id]["status"], "ready");
  EXPECT_EQ(resolved("file_text", {{"id", running_id}}), "yeni metin");
}

TEST_F(FileCommandsTest, ArgumentsAreCheckedBeforeAnyBodyRuns) {
  struct Case {
    const char* command;
    Json arguments;
  };
  // Covers a wrong type, a missing key, a null where an id is needed and a key under another name.
  const Case cases[] = {
      {"files_add", {{"conversationId", 5}}},
      {"files_list", {{"conversationId", true}}},
      {"file_text", Json::object()},
      {"file_attach", {{"id", "x"}, {"conversationId", nullptr}}},
      {"file_delete", {{"id", nullptr}}},
      {"file_retry", {{"file_id", "x"}}},
  };
  // One answer is left waiting as a probe: if the body of files_add ran, it would open the dialog
  // and use it up.
  shell_.dialogs.open_answers.push_back({picked("a.txt", "a")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    rejected(c.command, c.arguments);
  }
  EXPECT_EQ(shell_.dialogs.open_answers.size(), 1u);
}

}  // namespace
}  // namespace mirvak
