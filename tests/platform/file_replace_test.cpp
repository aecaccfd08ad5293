/*
 * Checks, in real temporary folders, that replacing a file leaves either the whole new content or
 * the untouched target, with no temporary file beside it. Some tests go through replace_file;
 * others take separate steps, in which create_file_beside makes an empty file next to the target,
 * the test fills it, and commit_file_over or commit_file_if_absent gives it the target's name. The
 * umask belongs to the whole process, so the tests about modes set a known one and put the old one
 * back at their end. Cases with another user's files run as root alone, because chown to another
 * user needs that.
 */
#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "support/file_text.h"
#include "support/temp_dir.h"

namespace mirvak {
namespace {

// The span borrows the text's memory, so it must not outlive it; the literals passed here last as
// long as the program.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(ReplaceFile, WritesTheWholeNewContentUnderAnyNameTheFolderAccepts) {
  // The letter takes two bytes in UTF-8, so the loop ends at exactly 250 bytes (125 letters), and
  // ".udf" makes the name 254 bytes long.
  std::string turkish_name;
  while (turkish_name.size() + 2 <= 250) turkish_name += "ş";
  struct Case {
    const char* label;
    std::string name;
    std::optional<std::string> earlier;  // content already there
  };
  // The earlier file of 100,000 bytes is far longer than the 12 new ones, so writing over it
  // without cutting it would leave a visible tail.
  const Case cases[] = {
      {"a new file", "yeni.txt", std::nullopt},
      {"a longer earlier file", "eski.txt", std::string(100'000, 'x')},
      // 255 bytes is the longest file name; the temporary name must still fit beside it.
      {"the longest name", std::string(251, 'a') + ".txt", "eski"},
      {"a long name of two-byte letters", turkish_name + ".udf", std::nullopt},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto path = dir.path() / c.name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before replace_file meets it.
    if (c.earlier) std::ofstream(path, std::ios::binary) << *c.earlier;

    auto replaced = replace_file(path, bytes_of("yeni içerik"));
    ASSERT_TRUE(replaced.has_value()) << app_error_message(replaced.error());
    EXPECT_EQ(testing::read_file_text(path), "yeni içerik");
    EXPECT_EQ(testing::folder_entries(dir.path()), std::set<std::string>{c.name})
        << "nothing left beside";
    // The cases share one folder, so this file must go before the next case expects to find its
    // own name alone.
    std::filesystem::remove(path);
  }
}

TEST(ReplaceFile, FailureLeavesTheTargetAndNoTemporaryFile) {
  testing::TempDir dir;
  // A folder cannot be replaced by a file: the rename fails after the bytes were written.
  const auto target = dir.path() / "hedef";
  // The inner folder lets the test see afterwards that the target kept its content, not just its
  // name.
  std::filesystem::create_directories(target / "iç");

  auto replaced = replace_file(target, bytes_of("yeni"));
  ASSERT_FALSE(replaced.has_value());
  EXPECT_EQ(replaced.error().kind(), AppError::Kind::Io);
  EXPECT_FALSE(replaced.error().text().empty());
  EXPECT_TRUE(std::filesystem::is_directory(target / "iç"));
  // The temporary file had been written by the time the rename failed, so a single entry here
  // shows that the failure path removed it.
  EXPECT_EQ(testing::folder_entries(dir.path()), std::set<std::string>{"hedef"});
}

}  // namespace
}  // namespace mirvak

namespace mirvak {
namespace {

TEST(ReplaceFile, DocumentsKeepTheReplacedFilesPermissionsAndSecretsStayPrivate) {
  namespace fs = std::filesystem;
  testing::TempDir temp;
  const auto mode_of = [](const fs::path& path) { return fs::status(path).permissions(); };

  // umask returns the mask it replaces, which is kept for the end. With 022 a new document gets
  // 0666 less the masked bits, which is 0644.
  const mode_t old_mask = ::umask(022);
  ASSERT_TRUE(replace_file(temp.path() / "new.docx", bytes_of("a"), FileAccess::Document));
  EXPECT_EQ(mode_of(temp.path() / "new.docx"), fs::perms(0644));

  std::ofstream(temp.path() / "shared.udf") << "old";
  // Set by hand because the stream created the file through the umask. 0664 has the group write
  // bit that 022 takes away, so finding it again shows that the old file's mode was carried over.
  fs::permissions(temp.path() / "shared.udf", fs::perms(0664));
  ASSERT_TRUE(replace_file(temp.path() / "shared.udf", bytes_of("yeni"), FileAccess::Document));
  EXPECT_EQ(mode_of(temp.path() / "shared.udf"), fs::perms(0664));
  EXPECT_EQ(testing::read_file_text(temp.path() / "shared.udf"), "yeni");

  // Without the access argument the file is private: 0600, although the umask would have let
  // others read it.
  ASSERT_TRUE(replace_file(temp.path() / "vault.key.json", bytes_of("{}")));
  EXPECT_EQ(mode_of(temp.path() / "vault.key.json"), fs::perms(0600));
  ::umask(old_mask);
}

TEST(ReplaceFile, ANewDocumentFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
  namespace fs = std::filesystem;
  struct Case {
    const char* label;
    mode_t umask;
    fs::perms created;
  };
  // The expected mode is 0666 with the umask's bits cleared: 027 takes group write and all rights
  // of others, which leaves 0640.
  const Case cases[] = {
      {"umask 077", 077, fs::perms(0600)}, {"umask 027", 027, fs::perms(0640)},
      {"umask 022", 022, fs::perms(0644)}, {"umask 002", 002, fs::perms(0664)},
      {"umask 000", 0, fs::perms(0666)},
  };
  // The loop sets its own mask for each case; this call matters for the old mask it returns.
  const mode_t old_mask = ::umask(022);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testing::TempDir temp;
    ::umask(c.umask);
    const auto created = temp.path() / "dilekçe.udf";
    ASSERT_TRUE(replace_file(created, bytes_of("yeni"), FileAccess::Document));
    EXPECT_EQ(fs::status(created).permissions(), c.created);
    EXPECT_EQ(testing::read_file_text(created), "yeni");

    // A file that is there keeps the mode its owner gave it, whatever the umask says.
    for (const fs::perms kept : {fs::perms(0640), fs::perms(0604), fs::perms(0666)}) {
      const auto replaced = temp.path() / "eski.docx";
      std::ofstream(replaced) << "eski";
      // The stream's own mode depends on the case's umask, so the wanted one is set afterwards.
      // Under umask 077 a kept 0604 would come out as 0600 if the mask were applied to the
      // replacement.
      fs::permissions(replaced, kept);
      ASSERT_TRUE(replace_file(replaced, bytes_of("yeni"), FileAccess::Document));
      EXPECT_EQ(fs::status(replaced).permissions(), kept);
      EXPECT_EQ(testing::read_file_text(replaced), "yeni");
      // Removed so that the next mode starts from a new file and the listing after the loop finds
      // the first document alone.
      fs::remove(replaced);
    }
    EXPECT_EQ(testing::folder_entries(temp.path()), std::set<std::string>{"dilekçe.udf"})
        << "nothing left beside";
  }
  ::umask(old_mask);
}

// The user id of "another user" in these tests; making files of it needs root.
constexpr uid_t kOtherUser = 65534;

// A shared folder (mode 1777) where another local user may put files and links.
std::filesystem::path make_shared_folder(const std::filesystem::path& parent) {
  const auto shared = parent / "ortak";
  std::filesystem::create_directory(shared);
  // Set after creation, since the mode given to mkdir is cut by the umask. The leading 1 is the
  // sticky bit: in such a folder an entry can be renamed or deleted just by its owner, the
  // folder's owner or root.
  std::filesystem::permissions(shared, std::filesystem::perms(01777));
  return shared;
}

TEST(ReplaceFile, ADocumentKeepsOnlyTheUsersOwnModeAndReplacesALinkItself) {
  namespace fs = std::filesystem;
  struct Case {
    const char* label;
    bool link;           // a link at the name, to the file below
    bool others;         // the file (and link) belong to another user
    fs::perms mode;      // the file's mode
    fs::perms expected;  // the document's mode under umask 022
  };
  // A mode is carried over when the name holds a regular file of the user's own. In the other
  // cases 0666 is ignored and the document gets 0644, as a new one would under umask 022.
  const Case cases[] = {
      {"the user's own file", false, false, fs::perms(0640), fs::perms(0640)},
      {"the user's own open file", false, false, fs::perms(0666), fs::perms(0666)},
      {"a link to the user's own file", true, false, fs::perms(0666), fs::perms(0644)},
      {"another user's file", false, true, fs::perms(0666), fs::perms(0644)},
      {"a link to another user's file", true, true, fs::perms(0666), fs::perms(0644)},
  };
  const mode_t old_mask = ::umask(022);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Passes over single cases, so the three about the user's own files are still checked without
    // root.
    if (c.others && ::geteuid() != 0) continue;
    testing::TempDir temp;
    const auto shared = make_shared_folder(temp.path());
    // A linked file lies outside the shared folder, so the test can later see that it was left
    // alone. A plain file is made inside it under another name and then moved to the target.
    const auto elsewhere = (c.link ? temp.path() : shared) / "başkasının.udf";
    testing::write_file(elsewhere, "eski");
    fs::permissions(elsewhere, c.mode);
    const auto target = shared / "dilekçe.udf";
    if (c.link) fs::create_symlink(elsewhere, target);
    if (c.others) {
      ASSERT_EQ(::chown(elsewhere.c_str(), kOtherUser, kOtherUser), 0);
      if (c.link) {
        // lchown changes the link itself, where chown would follow it to the file.
        ASSERT_EQ(::lchown(target.c_str(), kOtherUser, kOtherUser), 0);
      }
    }
    // A rename keeps owner and mode, so the target now has those prepared above.
    if (!c.link) fs::rename(elsewhere, target);

    ASSERT_TRUE(replace_file(target, bytes_of("yeni"), FileAccess::Document));
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(fs::status(target).permissions(), c.expected);
    EXPECT_EQ(testing::read_file_text(target), "yeni");
    struct stat written {};
    // lstat does not follow links, so this is the owner of the entry at the name itself. The new
    // file belongs to the caller even where the old one was another user's.
    ASSERT_EQ(::lstat(target.c_str(), &written), 0);
    EXPECT_EQ(written.st_uid, ::geteuid());
    if (c.link) {
      EXPECT_EQ(testing::read_file_text(elsewhere), "eski") << "what the link led to is unchanged";
      EXPECT_EQ(fs::status(elsewhere).permissions(), c.mode);
    }
  }
  ::umask(old_mask);
  // Comes after the loop because GTEST_SKIP leaves the test at once.
  if (::geteuid() != 0) GTEST_SKIP() << "the cases of another user's files need root";
}

TEST(RemoveLeftoversBeside, RemovesOnlyTheUsersOwnFilesOfTheTemporaryNames) {
  namespace fs = std::filesystem;
  testing::TempDir temp;
  const auto folder = make_shared_folder(temp.path());
  const auto target = folder / "vault.db";
  testing::write_file(target, "kasa");
  const auto outside = temp.path() / "dışarıda";
  testing::write_file(outside, "dokunulmaz");

  // What a write to the target killed part-way leaves, made the way the writers make it.
  auto left = create_file_beside(target);
  ASSERT_TRUE(left.has_value());
  testing::write_file(*left, std::string(10'000, 'k'));
  // Names that count as leftovers: a dot, the target's name, a dot and six letters or digits. The
  // name create_file_beside chose is added as it came, which ties the cleanup to the names the
  // writer really makes.
  const std::set<std::string> removed = {left->filename().string(), ".vault.db.Ab12Cd",
                                         ".vault.db.000000"};
  for (const auto& name : removed) {
    if (!fs::exists(folder / name)) testing::write_file(folder / name, "yarım kopya");
  }

  // Near misses of that pattern: five or seven characters at the end, a sign that is no letter or
  // digit, another separator, something before or after it, or another target's name.
  std::set<std::string> kept = {
      "vault.db",          ".vault.db.Ab12C",
      ".vault.db.Ab12Cde", ".vault.db.Ab12C-",
      ".vault.db.Ab12C.",  ".vault.db-Ab12Cd",
      "..vault.db.Ab12Cd", ".vault.key.json.Ab12Cd",
      "x.vault.db.Ab12Cd", ".vault.db.Ab12Cd-journal",
  };
  for (const auto& name : kept) {
    // The target is already there with its own text, which must stay for the check at the end.
    if (!fs::exists(folder / name)) testing::write_file(folder / name, "başka");
  }
  // These two names fit the pattern, but a link and a folder are not regular files, so they must
  // stay.
  fs::create_symlink(outside, folder / ".vault.db.Link00");
  fs::create_directory(folder / ".vault.db.Dir000");
  kept.insert({".vault.db.Link00", ".vault.db.Dir000"});
  if (::geteuid() == 0) {
    // The name fits too ("Other0" has six characters); the owner alone keeps this file from being
    // removed.
    testing::write_file(folder / ".vault.db.Other0", "başka kullanıcının");
    ASSERT_EQ(::chown((folder / ".vault.db.Other0").c_str(), kOtherUser, kOtherUser), 0);
    kept.insert(".vault.db.Other0");
  }

  remove_leftovers_beside(target);
  // Comparing the whole listing shows both directions at once: the leftovers are gone and nothing
  // else is.
  EXPECT_EQ(testing::folder_entries(folder), kept);
  EXPECT_EQ(testing::read_file_text(outside), "dokunulmaz");
  EXPECT_EQ(testing::read_file_text(target), "kasa");
  if (::geteuid() != 0) GTEST_SKIP() << "the case of another user's file needs root";
}

TEST(CommitFileIfAbsent, MovesTheFileOnlyWhileNothingHasTheName) {
  struct Case {
    const char* label;
    std::optional<std::string> at_target;  // what already has the name
    bool moved;
  };
  // The empty file is a case of its own because the name being taken decides, not whether there is
  // content to lose.
  const Case cases[] = {
      {"a free name", std::nullopt, true},
      {"an existing file", "eski", false},
      {"an empty existing file", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testing::TempDir dir;
    const auto target = dir.path() / "vault.db";
    if (c.at_target) std::ofstream(target, std::ios::binary) << *c.at_target;
    auto written = create_file_beside(target);
    ASSERT_TRUE(written.has_value()) << app_error_message(written.error());
    // It must be in the target's folder, since a rename cannot cross file systems.
    EXPECT_EQ(written->parent_path(), dir.path());
    EXPECT_EQ(std::filesystem::file_size(*written), 0u) << "new and empty";
    EXPECT_EQ(std::filesystem::status(*written).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ofstream(*written, std::ios::binary) << "yeni";

    auto placed = commit_file_if_absent(*written, target);
    // A taken name is no error: the result then succeeds and holds false.
    ASSERT_TRUE(placed.has_value()) << app_error_message(placed.error());
    EXPECT_EQ(*placed, c.moved);
    // The free name has no earlier content to read; it is the case with moved true, so the
    // optional is not touched there.
    EXPECT_EQ(testing::read_file_text(target), c.moved ? "yeni" : *c.at_target);
    EXPECT_EQ(std::filesystem::exists(*written), !c.moved) << "left for the caller to remove";
  }
}

TEST(CommitFileOver, ReplacesTheTargetAndCopyFillsAnExistingFile) {
  testing::TempDir dir;
  const auto source = dir.path() / "kaynak";
  std::string bytes;
  // The bytes run from 0 to 252 and start over, NUL and line ends included. As 253 does not divide
  // the usual block sizes, a block repeated or put in the wrong place changes the content.
  for (int i = 0; i < 200'000; ++i) bytes += static_cast<char>(i % 253);
  std::ofstream(source, std::ios::binary) << bytes;
  const auto target = dir.path() / "hedef";
  // Longer than the new content by 100,000 bytes, so a tail left over would show.
  std::ofstream(target, std::ios::binary) << std::string(300'000, 'x');

  auto written = create_file_beside(target);
  ASSERT_TRUE(written.has_value());
  ASSERT_TRUE(copy_file_content(source, *written).has_value());
  ASSERT_TRUE(commit_file_over(*written, target).has_value());
  EXPECT_EQ(testing::read_file_text(target), bytes);
  EXPECT_EQ(testing::folder_entries(dir.path()), (std::set<std::string>{"hedef", "kaynak"}));

  // The existing target is the destination here: were it emptied before the source is opened, its
  // bytes would be lost.
  auto missing = copy_file_content(dir.path() / "yok", target);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind(), AppError::Kind::Io);
  EXPECT_EQ(testing::read_file_text(target), bytes) << "a failed copy leaves the target as it was";
}

}  // namespace
}  // namespace mirvak
