/*
 * Runs app_setup on real temporary folders and checks the state it returns or the error that
 * stopped it, then checks separately when a start counts as automated. SetupInputs carries an
 * optional resource folder, an optional updater registration, the services and the URLs;
 * FixedDataFolders replaces the folder lookup so that a test decides where the data goes or how
 * the lookup fails. The registration comes before the data folder is created, and a failure there
 * ends the set-up. The OCR data location and the environment variables belong to the process
 * rather than to the returned state, so the tests compare or reset them.
 */
#include "app/app_setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/run.h"
#include "documents/ocr_setup.h"
#include "support/temp_dir.h"

namespace mirvak {
namespace {

// Gives the same prepared result to every call, a failure included, and ignores the identifier it
// is asked for. A test's path is therefore the data folder itself, with nothing appended.
class FixedDataFolders final : public DataFolders {
 public:
  explicit FixedDataFolders(Result<std::filesystem::path> folder) : folder_(std::move(folder)) {}
  Result<std::filesystem::path> app_data_dir(std::string_view) const override { return folder_; }

 private:
  Result<std::filesystem::path> folder_;
};

// Addresses no test here reaches: set-up only hands them to the state.
const CloudUrls kUrls{"http://127.0.0.1:1", "https://web.example"};

// The platform's services with the data folder of the test.
AppServices services_with(const DataFolders& folders) {
  const AppServices platform = platform_services();
  return AppServices{folders, platform.clock, platform.credentials, platform.ocr_paths};
}

TEST(AppSetup, CreatesTheDataFolderAndTheStateOrReportsWhyNot) {
  testing::TempDir temp;
  // The stream is a temporary, so the file is written and closed by the end of the statement,
  // before any set-up looks at it.
  std::ofstream(temp.path() / "a-file") << "x";
  std::filesystem::create_directory(temp.path() / "existing");
  // This file stands for a user's earlier data; the check after the loop finds it again if set-up
  // did not clear the folder.
  std::ofstream(temp.path() / "existing" / "vault.key.json") << "{}";

  struct Case {
    const char* label;
    Result<std::filesystem::path> folder;
    std::optional<std::string> message;  // the user's message of the failure; nullopt: succeeds
  };
  // The last row goes in as a plain error and comes out with the file-error prefix and the folder
  // message in front of its own text, so the user learns which step failed as well as why.
  const Case cases[] = {
      {"a new folder with its parents", temp.path() / "a" / "b" / "ai.mirvak.desktop",
       std::nullopt},
      {"an existing folder is used as it is", temp.path() / "existing", std::nullopt},
      {"the folder cannot be named", AppError::other("HOME tanımlı değil"),
       "Dosya hatası: veri klasörü bulunamadı: HOME tanımlı değil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FixedDataFolders folders(c.folder);
    // Without a resource folder and with a null registration both optional steps are skipped,
    // which leaves the data folder as the only thing that can fail here.
    auto state = app_setup(SetupInputs{std::nullopt, nullptr, services_with(folders), kUrls});
    ASSERT_EQ(state.has_value(), !c.message.has_value());
    if (state) {
      EXPECT_EQ((*state)->data_dir, *c.folder);
      EXPECT_TRUE(std::filesystem::is_directory(*c.folder));
      EXPECT_EQ((*state)->cloud.urls.api, kUrls.api);
      EXPECT_EQ((*state)->cloud.urls.web, kUrls.web);
      // There are three layers to unwrap: the result of locking, the guard inside it, and the
      // optional vault that the guard protects.
      auto vault = (*state)->current_vault.lock();
      ASSERT_TRUE(vault.has_value());
      EXPECT_FALSE((**vault).has_value()) << "set-up opens no vault";
    } else {
      EXPECT_EQ(app_error_message(state.error()), *c.message);
    }
  }
  EXPECT_TRUE(std::filesystem::exists(temp.path() / "existing" / "vault.key.json"));

  // A file where the folder belongs is an Io failure, and the file stays as it was.
  FixedDataFolders blocked(temp.path() / "a-file");
  auto state = app_setup(SetupInputs{std::nullopt, nullptr, services_with(blocked), kUrls});
  ASSERT_FALSE(state.has_value());
  EXPECT_EQ(state.error().kind(), AppError::Kind::Io);
  EXPECT_TRUE(std::filesystem::is_regular_file(temp.path() / "a-file"));
}

TEST(AppSetup, PointsTheOcrEngineAtTheShippedLanguageDataOnlyWhenTheResourceFolderIsKnown) {
  testing::TempDir temp;
  std::filesystem::create_directories(temp.path() / "resources" / "tessdata");
  std::ofstream(temp.path() / "resources" / "tessdata" / "tur.traineddata") << "data";
  FixedDataFolders folders(temp.path() / "data");

  // Cleared first, so that the check at the end can only find the variable if set-up itself had
  // put it there.
  unsetenv("TESSDATA_PREFIX");
  // An earlier test in the same process may already have set this location, so the skipped step is
  // compared with the value found here instead of an empty path.
  const std::filesystem::path before = extraction_config().ocr_data_folder;
  ASSERT_TRUE(
      app_setup(SetupInputs{std::nullopt, nullptr, services_with(folders), kUrls}).has_value());
  EXPECT_EQ(extraction_config().ocr_data_folder, before) << "no resource folder: step skipped";

  // This second set-up reuses the data folder made by the first, which works because an existing
  // folder is accepted.
  ASSERT_TRUE(
      app_setup(SetupInputs{temp.path() / "resources", nullptr, services_with(folders), kUrls})
          .has_value());
  EXPECT_EQ(extraction_config().ocr_data_folder, temp.path() / "resources" / "tessdata");
  // Handed to the engine, not put into the environment that other threads read.
  EXPECT_EQ(std::getenv("TESSDATA_PREFIX"), nullptr);
}

TEST(AppSetup, AFailingUpdaterRegistrationStopsTheSetUpBeforeTheDataFolder) {
  testing::TempDir temp;
  // This folder could be created without trouble, so its absence at the end shows that the failed
  // registration came first.
  FixedDataFolders folders(temp.path() / "ai.mirvak.desktop");
  int registered = 0;
  auto state = app_setup(SetupInputs{temp.path(),
                                     [&]() -> Result<void> {
                                       ++registered;
                                       return AppError::other("updater refused");
                                     },
                                     services_with(folders), kUrls});
  ASSERT_FALSE(state.has_value());
  // The registration's error reaches the user without a prefix, unlike a failure to find the data
  // folder.
  EXPECT_EQ(app_error_message(state.error()), "updater refused");
  EXPECT_EQ(registered, 1);
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "ai.mirvak.desktop"));
}

TEST(AutomationSwitch, NeedsBothTheArgumentAndTheEnvironmentVariable) {
  struct Case {
    const char* label;
    const char* variable;  // null: unset
    std::vector<std::string> arguments;
    bool automated;
  };
  // Both values are compared whole: only "1" counts for the variable, and only "--automation" for
  // the argument, so "true" and "--automation=1" leave automation off.
  const Case cases[] = {
      {"a normal start", nullptr, {}, false},
      {"the argument alone", nullptr, {"--automation"}, false},
      {"the variable alone", "1", {}, false},
      {"both", "1", {"--automation"}, true},
      {"another value of the variable", "true", {"--automation"}, false},
      {"an argument that only starts alike", "1", {"--automation=1"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case sets or clears the variable itself, so the order of the rows does not matter. The
    // final 1 lets setenv replace a value left by the row before.
    if (c.variable != nullptr) {
      setenv("MIRVAK_TEST_AUTOMATION", c.variable, 1);
    } else {
      unsetenv("MIRVAK_TEST_AUTOMATION");
    }
    // The first entry is the program name, as in main, so the cases list only what follows it.
    std::vector<std::string> arguments{"mirvak-desktop"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings themselves, so arguments must be complete before this
    // loop; adding to it later could move the strings and leave the pointers dangling.
    for (auto& argument : arguments) argv.push_back(argument.data());
    // The closing null matches the argv that main receives and is not part of the count passed
    // below.
    argv.push_back(nullptr);
    EXPECT_EQ(automation_requested(static_cast<int>(arguments.size()), argv.data()), c.automated);
  }
  // The environment outlives the test, so the variable is removed for whatever runs next in this
  // process.
  unsetenv("MIRVAK_TEST_AUTOMATION");
}

}  // namespace
}  // namespace mirvak
