/*
 * Claims the single-instance role in a temporary runtime folder and inspects the files this leaves
 * there. A claim ends as an error, as a hand-over to a running instance, or as an owned
 * SingleInstance that holds the role until it is released. The tests cover stale leftovers,
 * release followed by a new claim, and a folder that cannot be created.
 */
#include "shell/gtk/single_instance.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace mirvak {
namespace {

// False both for an error and for a hand-over; has_value() must be tested first because the
// variant exists only on success.
bool is_first(
    const Result<std::variant<SingleInstance::HandedOver, std::unique_ptr<SingleInstance>>>&
        claim) {
  return claim.has_value() && std::holds_alternative<std::unique_ptr<SingleInstance>>(*claim);
}

TEST(SingleInstance, LeftoversOfAnInstanceThatEndedDoNotBlockTheNextClaim) {
  testing::TempDir runtime;
  const auto folder = runtime.path() / "ai.mirvak.desktop";
  std::filesystem::create_directories(folder);
  // What a crashed instance leaves: its socket file and a lock file with its process id.
  std::ofstream(folder / "instance.sock") << "";
  std::ofstream(folder / "instance.lock") << "999999\n";

  auto first = SingleInstance::claim(runtime.path(), "ai.mirvak.desktop");
  ASSERT_TRUE(is_first(first)) << (first ? "handed over" : first.error().text());
  std::ifstream lock(folder / "instance.lock");
  std::string pid;
  std::getline(lock, pid);
  // The stale "999999" must be replaced, not appended to: only the first line is read.
  EXPECT_EQ(pid, std::to_string(::getpid()));
  EXPECT_EQ(std::filesystem::status(folder / "instance.sock").type(),
            std::filesystem::file_type::socket);
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  // Released (as before a restart), the claim can be taken again at once.
  std::get<std::unique_ptr<SingleInstance>>(*first)->release();
  EXPECT_FALSE(std::filesystem::exists(folder / "instance.sock"));
  EXPECT_TRUE(is_first(SingleInstance::claim(runtime.path(), "ai.mirvak.desktop")));
}

TEST(SingleInstance, AnUnusableRuntimeFolderIsAnIoError) {
  testing::TempDir runtime;
  // A plain file takes the name that the instance folder needs, so the folder cannot be made.
  std::ofstream(runtime.path() / "ai.mirvak.desktop") << "a file";
  auto claim = SingleInstance::claim(runtime.path(), "ai.mirvak.desktop");
  ASSERT_FALSE(claim.has_value());
  EXPECT_EQ(claim.error().kind(), AppError::Kind::Io);
}

}  // namespace
}  // namespace mirvak
