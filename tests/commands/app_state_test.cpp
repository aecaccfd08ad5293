/*
 * Covers how AppState::create prepares the data folder and how a cancel signal passes through a
 * slot of the state. The folder tests replace the system's folder lookup with a fixed answer,
 * either a path in a temporary folder or an error, and then look at the disk and at the returned
 * state. The slot test builds a state directly and follows one signal from being put in, through
 * being taken and signalled, to the wait that uses it up.
 */
#include "commands/app_state.h"

#include <gtest/gtest.h>

#include <fstream>

#include "commands/with_open_vault.h"
#include "support/temp_dir.h"

namespace mirvak {
namespace {

// Stands in for the system's folder lookup: a given base path is answered with the identifier
// appended, and a given error is returned unchanged, so any text around it in the final message
// was added by the caller.
class FixedFolders final : public DataFolders {
 public:
  explicit FixedFolders(Result<std::filesystem::path> answer) : answer_(std::move(answer)) {}
  Result<std::filesystem::path> app_data_dir(std::string_view identifier) const override {
    if (!answer_) return answer_.error();
    return *answer_ / identifier;
  }

 private:
  Result<std::filesystem::path> answer_;
};

TEST(AppStateCreate, CreatesTheFolderWithParentsAndStartsLocked) {
  // Neither "a" nor "b" exists yet, so making only the last folder of the path would fail.
  testing::TempDir temp;
  auto state = AppState::create(FixedFolders(temp.path() / "a" / "b"), system_clock(),
                                platform_credential_store(),
                                CloudUrls{"http://127.0.0.1:1", "https://web.example"});
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ((*state)->data_dir, temp.path() / "a" / "b" / "ai.mirvak.desktop");
  EXPECT_EQ((*state)->cloud.urls.api, "http://127.0.0.1:1");
  EXPECT_EQ((*state)->cloud.urls.web, "https://web.example");
  EXPECT_TRUE(std::filesystem::is_directory((*state)->data_dir));
  EXPECT_EQ(with_open_vault_is_open(**state).error(), AppError::vault_locked());

  using std::filesystem::perms;
  // perms::mask also keeps the set-id and sticky bits, so comparing with owner_all demands exactly
  // mode 0700.
  const auto mode = [](const std::filesystem::path& path) {
    return std::filesystem::status(path).permissions() & perms::mask;
  };
  EXPECT_EQ(mode((*state)->data_dir), perms::owner_all) << "only the owner may enter";

  std::ofstream((*state)->data_dir / "keep.txt") << "x";
  // Widens the folder to 0755, so the second create has to bring it back to 0700 without losing
  // keep.txt.
  std::filesystem::permissions((*state)->data_dir, perms::owner_all | perms::group_read |
                                                       perms::group_exec | perms::others_read |
                                                       perms::others_exec);
  auto again = AppState::create(FixedFolders(temp.path() / "a" / "b"), system_clock(),
                                platform_credential_store(), CloudUrls{});
  ASSERT_TRUE(again.has_value()) << "an existing folder is used unchanged";
  EXPECT_TRUE(std::filesystem::exists((*again)->data_dir / "keep.txt"));
  EXPECT_EQ(mode((*again)->data_dir), perms::owner_all) << "a wider folder is narrowed";
}

TEST(AppStateCreate, FailsWithIoWhenTheFolderCannotBeNamedOrMade) {
  auto unnamed = AppState::create(FixedFolders(AppError::other("HOME yok")), system_clock(),
                                  platform_credential_store(), CloudUrls{});
  ASSERT_FALSE(unnamed.has_value());
  EXPECT_EQ(app_error_message(unnamed.error()), "Dosya hatası: veri klasörü bulunamadı: HOME yok");

  testing::TempDir temp;
  // A regular file takes the very name the folder needs. The temporary stream closes at the end of
  // this statement, so the file is there before create runs.
  std::ofstream(temp.path() / "ai.mirvak.desktop") << "a file where the folder should be";
  auto blocked = AppState::create(FixedFolders(temp.path()), system_clock(),
                                  platform_credential_store(), CloudUrls{});
  ASSERT_FALSE(blocked.has_value());
  EXPECT_EQ(blocked.error().kind(), AppError::Kind::Io);
}

TEST(CancelSlots, TakeAndSignalEmptiesTheSlotAndAnEarlySignalIsKept) {
  testing::TempDir temp;
  AppState state(temp.path(), system_clock(), platform_credential_store());
  EXPECT_TRUE(take_and_signal(state.reply_cancel).has_value()) << "empty slot: no-op";

  // The test keeps its own share of the signal, which stays usable after the slot has been
  // emptied.
  auto signal = std::make_shared<CancelSignal>();
  ASSERT_TRUE(put_cancel_signal(state.reply_cancel, signal).has_value());
  ASSERT_TRUE(take_and_signal(state.reply_cancel).has_value());
  // The first star opens the result of lock(), the second reads the pointer through the guard.
  EXPECT_EQ(**state.reply_cancel.lock(), nullptr);
  // The cancel came before the operation waited: the wait ends at once.
  EXPECT_TRUE(signal->wait_for(std::chrono::milliseconds(0)));
  EXPECT_FALSE(signal->is_signalled()) << "the wait consumed it";

  // A poisoned slot makes both functions return an error instead of touching its content. It is a
  // different slot from the one used above.
  state.login_cancel.poison_for_test();
  EXPECT_EQ(take_and_signal(state.login_cancel).error(), AppError::other("kilit"));
  EXPECT_EQ(put_cancel_signal(state.login_cancel, signal).error(), AppError::other("kilit"));
}

}  // namespace
}  // namespace mirvak
