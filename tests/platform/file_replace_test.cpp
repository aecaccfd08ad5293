#include "platform/file_replace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace mirvak {
namespace {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> folder_entries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(ReplaceFile, WritesTheWholeNewContentUnderAnyNameTheFolderAccepts) {
  std::string turkish_name;
  while (turkish_name.size() + 2 <= 250) turkish_name += "ş";
  struct Case {
    const char* label;
    std::string name;
    std::optional<std::string> earlier;  // content already there
  };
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
    if (c.earlier) std::ofstream(path, std::ios::binary) << *c.earlier;

    auto replaced = replace_file(path, bytes_of("yeni içerik"));
    ASSERT_TRUE(replaced.has_value()) << app_error_message(replaced.error());
    EXPECT_EQ(read_text(path), "yeni içerik");
    EXPECT_EQ(folder_entries(dir.path()), std::set<std::string>{c.name}) << "nothing left beside";
    std::filesystem::remove(path);
  }
}

TEST(ReplaceFile, FailureLeavesTheTargetAndNoTemporaryFile) {
  testing::TempDir dir;
  // A folder cannot be replaced by a file: the rename fails after the bytes were written.
  const auto target = dir.path() / "hedef";
  std::filesystem::create_directories(target / "iç");

  auto replaced = replace_file(target, bytes_of("yeni"));
  ASSERT_FALSE(replaced.has_value());
  EXPECT_EQ(replaced.error().kind(), AppError::Kind::Io);
  EXPECT_FALSE(replaced.error().text().empty());
  EXPECT_TRUE(std::filesystem::is_directory(target / "iç"));
  EXPECT_EQ(folder_entries(dir.path()), std::set<std::string>{"hedef"});
}

}  // namespace
}  // namespace mirvak
