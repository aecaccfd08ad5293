/*
 * Pins the JSON form of the key record on disk and the rules for writing and reading it. The file
 * tests work in temporary folders of their own and look at exact bytes, permissions and leftovers,
 * while the reader tests hand texts straight to the parser. Reading a file has three outcomes that
 * callers must keep apart: an error, success without a record, and success with one. Errors are of
 * kind Io when the file system refuses and of kind Other when the text is bad.
 */
#include "vault/key/key_record.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/file_text.h"
#include "support/temp_dir.h"

namespace mirvak {
namespace {

// A record with every member filled. The lengths matter only for the written text: the reader
// tests below also accept values as short as "01".
const KeyRecord kPasswordRecord{
    .mode = KeyMode::Password,
    .salt = "000102030405060708090a0b0c0d0e0f",
    .nonce = "a0a1a2a3a4a5a6a7a8a9aaab",
    .wrapped = std::string(96, 'e'),
};

TEST(KeyRecordFile, WritesTheExactIndentedForm) {
  testing::TempDir dir;
  const auto path = dir.path() / "vault.key.json";
  ASSERT_TRUE(
      write_key_record(path,
                       KeyRecord{.mode = KeyMode::Keychain, .salt = {}, .nonce = {}, .wrapped = {}})
          .has_value());
  // Absent members are left out and not written as null, and no line end follows the closing
  // brace.
  EXPECT_EQ(testing::read_file_text(path), "{\n  \"mode\": \"keychain\"\n}");

  // Written to the same path, so this also replaces the shorter keychain record.
  ASSERT_TRUE(write_key_record(path, kPasswordRecord).has_value());
  EXPECT_EQ(testing::read_file_text(path),
            "{\n"
            "  \"mode\": \"password\",\n"
            "  \"salt\": \"000102030405060708090a0b0c0d0e0f\",\n"
            "  \"nonce\": \"a0a1a2a3a4a5a6a7a8a9aaab\",\n"
            "  \"wrapped\": \"" +
                std::string(96, 'e') +
                "\"\n"
                "}");
  auto read = read_key_record(path);
  ASSERT_TRUE(read.has_value());
  // The outer value says that reading worked, the inner one that there is a record; the double
  // dereference below takes off both layers.
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ(**read, kPasswordRecord);
}

TEST(KeyRecordFile, ReplacesWholeThroughANewFileAndCreatesFolders) {
  testing::TempDir dir;
  // Neither "a" nor "b" exists yet, so the write has to create both levels.
  const auto folder = dir.path() / "a" / "b";
  const auto path = folder / "vault.key.json";
  ASSERT_TRUE(write_key_record(path, kPasswordRecord).has_value());
  const std::string old_text = testing::read_file_text(path);
  // A reader that opened the old record keeps reading it whole: the new record is a new file
  // renamed into place, never the old one cut and rewritten.
  std::ifstream old_reader(path, std::ios::binary);
  // A default KeyRecord is a keychain record without texts, as the next check shows.
  ASSERT_TRUE(write_key_record(path, KeyRecord{}).has_value());
  EXPECT_EQ(testing::read_file_text(path), "{\n  \"mode\": \"keychain\"\n}");
  // The old stream is read only now, after the replacement. Had the file been rewritten in place,
  // the new text or a cut one would come out here.
  std::ostringstream seen_by_old_reader;
  seen_by_old_reader << old_reader.rdbuf();
  EXPECT_EQ(seen_by_old_reader.str(), old_text);

  // Only the record is left in the folder, readable by its owner alone.
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    names.push_back(item.path().filename().string());
  }
  // A temporary file left behind would show up as a second name.
  EXPECT_EQ(names, std::vector<std::string>{"vault.key.json"});
  using std::filesystem::perms;
  // The mask keeps the nine read, write and execute bits and drops special ones such as
  // set-group-ID, leaving 0600 to compare.
  EXPECT_EQ(std::filesystem::status(path).permissions() & perms::all,
            perms::owner_read | perms::owner_write);
}

TEST(KeyRecordFile, FailedWriteAnswersIoAndLeavesNothingBehind) {
  testing::TempDir dir;
  struct Case {
    const char* label;
    std::filesystem::path path;
  };
  testing::write_file(dir.path() / "plain-file", "x");
  // The folder at the record's path is not empty, so a rename cannot put a file in its place.
  std::filesystem::create_directories(dir.path() / "occupied" / "vault.key.json" / "inside");
  // The rows fail at different steps: the first when the parent folder is needed, the second only
  // at the rename, once the new file has been written.
  const Case cases[] = {
      {"parent folder is a file", dir.path() / "plain-file" / "vault.key.json"},
      {"record path is a folder", dir.path() / "occupied" / "vault.key.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto written = write_key_record(c.path, kPasswordRecord);
    ASSERT_FALSE(written.has_value());
    // The two rows meet different system errors, so only the kind and the presence of a text are
    // checked.
    EXPECT_EQ(written.error().kind(), AppError::Kind::Io);
    EXPECT_FALSE(written.error().text().empty());
  }
  // The failed rename removed its temporary file.
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(dir.path() / "occupied")) {
    names.push_back(item.path().filename().string());
  }
  // The one name left is the folder that blocked the write.
  EXPECT_EQ(names, std::vector<std::string>{"vault.key.json"});
}

TEST(KeyRecordFile, MissingFileIsNoRecordAndUnreadableFileIsIo) {
  testing::TempDir dir;
  // A missing file is a success with an empty optional, not an error, and asking for the mode
  // alone follows the same rule.
  auto none = read_key_record(dir.path() / "vault.key.json");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  auto no_mode = key_record_mode(dir.path() / "vault.key.json");
  ASSERT_TRUE(no_mode.has_value());
  EXPECT_FALSE(no_mode->has_value());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "vault.key.json")) << "reading creates nothing";

  // Linux lets a folder be opened for reading and fails at the read itself with error 21, whose
  // text and number make up the message.
  std::filesystem::create_directory(dir.path() / "folder.json");
  auto folder = read_key_record(dir.path() / "folder.json");
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error(), AppError::io("Is a directory (21)"));

  // Salt, nonce and wrapped are missing, yet the mode is answered: reading the mode does not
  // demand a complete password record.
  testing::write_file(dir.path() / "vault.key.json", "{\"mode\":\"password\"}");
  auto mode = key_record_mode(dir.path() / "vault.key.json");
  ASSERT_TRUE(mode.has_value());
  EXPECT_EQ(*mode, KeyMode::Password);
  // A file that exists without a mode is an error, unlike a missing file. Treating both alike
  // would pass off a damaged record as no record.
  testing::write_file(dir.path() / "vault.key.json", "{}");
  auto broken = key_record_mode(dir.path() / "vault.key.json");
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error(), AppError::other("anahtar kaydı geçersiz: \"mode\" yok"));
}

TEST(KeyRecordReader, AcceptsAnyLayoutOfTheMembers) {
  struct Case {
    const char* label;
    std::string_view text;
    KeyRecord record;
  };
  const KeyRecord keychain{};
  // Has a salt but neither nonce nor wrapped, so the reader leaves it to its callers to check that
  // a password record is complete.
  const KeyRecord upper{
      .mode = KeyMode::Password, .salt = "ABCDEF", .nonce = std::nullopt, .wrapped = std::nullopt};
  // null means absent for salt, nonce and wrapped, while a null mode is refused in the next test.
  // The upper-case salt comes back unchanged, so texts must not be expected in lower case.
  const Case cases[] = {
      {"compact", R"({"mode":"keychain"})", keychain},
      {"white space everywhere", " \n\t{ \r\n\"mode\"\t:\n\"keychain\" \n}\n\t ", keychain},
      {"nulls are absent", R"({"salt":null,"mode":"keychain","nonce":null,"wrapped":null})",
       keychain},
      {"other members ignored", R"({"version":2,"mode":"keychain","extra":{"a":[1,2.5]}})",
       keychain},
      {"members in any order", R"({"wrapped":"ff","nonce":"0a","salt":"01","mode":"password"})",
       KeyRecord{.mode = KeyMode::Password, .salt = "01", .nonce = "0a", .wrapped = "ff"}},
      {"texts kept as written", R"({"mode":"password","salt":"ABCDEF"})", upper},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto record = parse_key_record(c.text);
    ASSERT_TRUE(record.has_value()) << record.error().text();
    EXPECT_EQ(*record, c.record);
  }
}

TEST(KeyRecordReader, RefusesEverythingButOneWellTypedObject) {
  struct Case {
    const char* label;
    std::string_view text;
    const char* message;  // nullptr: the JSON reader's own description
  };
  // A member given twice is refused even when the mode is clear, instead of letting the first or
  // the last one win. The rows without a message are not valid JSON at all or carry something
  // after the object, and there the JSON reader's refusal is passed on.
  const Case cases[] = {
      {"mode twice", R"({"mode":"keychain","mode":"password"})",
       "anahtar kaydı geçersiz: \"mode\" iki kez yazılmış"},
      {"salt twice", R"({"mode":"password","salt":"00","salt":"01"})",
       "anahtar kaydı geçersiz: \"salt\" iki kez yazılmış"},
      {"no mode", R"({"salt":"00"})", "anahtar kaydı geçersiz: \"mode\" yok"},
      {"mode null", R"({"mode":null})", "anahtar kaydı geçersiz: \"mode\" metin değil"},
      {"mode a number", R"({"mode":1})", "anahtar kaydı geçersiz: \"mode\" metin değil"},
      {"mode of another case", R"({"mode":"Keychain"})",
       "anahtar kaydı geçersiz: \"mode\" ne \"keychain\" ne \"password\""},
      {"salt a number", R"({"mode":"password","salt":1234})",
       "anahtar kaydı geçersiz: \"salt\" metin değil"},
      {"nonce an array", R"({"mode":"password","nonce":["00"]})",
       "anahtar kaydı geçersiz: \"nonce\" metin değil"},
      {"wrapped a boolean", R"({"mode":"password","wrapped":false})",
       "anahtar kaydı geçersiz: \"wrapped\" metin değil"},
      {"an array", R"([{"mode":"keychain"}])", "anahtar kaydı geçersiz: bir JSON nesnesi değil"},
      {"a string", R"("keychain")", "anahtar kaydı geçersiz: bir JSON nesnesi değil"},
      {"byte order mark", "\xEF\xBB\xBF{\"mode\":\"keychain\"}",
       "anahtar kaydı geçersiz: UTF-8 BOM ile başlıyor"},
      {"trailing text", R"({"mode":"keychain"} x)", nullptr},
      {"second object", R"({"mode":"keychain"}{"mode":"keychain"})", nullptr},
      {"trailing comma", R"({"mode":"keychain",})", nullptr},
      {"empty file", "", nullptr},
      {"cut short", R"({"mode":"keych)", nullptr},
      {"invalid UTF-8", "{\"mode\":\"keychain\",\"x\":\"\xFF\"}", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto record = parse_key_record(c.text);
    ASSERT_FALSE(record.has_value());
    EXPECT_EQ(record.error().kind(), AppError::Kind::Other);
    if (c.message != nullptr) {
      EXPECT_EQ(record.error().text(), c.message);
    } else {
      // Only the fixed part of the JSON reader's text is looked for, so the test does not depend
      // on its positions and details.
      EXPECT_NE(record.error().text().find("parse error"), std::string::npos)
          << record.error().text();
    }
  }
}

}  // namespace
}  // namespace mirvak
