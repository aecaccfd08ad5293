/*
 * Checks which language-data folder prepare_ocr_data picks and extraction_config then hands to the
 * OCR engine. The choice is shared state: a call to prepare_ocr_data replaces it, and later reads
 * see it, from other threads too. What depends on the platform comes in through OcrDataPaths,
 * which turns a folder into a path the engine can read and may name a system folder to fall back
 * on. The tests that use the real platform paths expect Debian's folder there.
 */
#include "documents/ocr_setup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace mirvak {
namespace {

namespace fs = std::filesystem;

class PrepareOcrData : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept as an optional, so that an unset variable and an empty one stay different.
    if (const char* value = std::getenv("TESSDATA_PREFIX")) saved_ = value;
  }
  void TearDown() override {
    // The environment is read by other threads while set-up runs: it is never written.
    const char* value = std::getenv("TESSDATA_PREFIX");
    EXPECT_EQ(value != nullptr ? std::optional<std::string>(value) : std::nullopt, saved_);
  }

  // The folder the engine is handed.
  static std::string prefix() { return extraction_config().ocr_data_folder.string(); }

  // The files hold a single letter and no real language data, so these tests cover the choice of a
  // folder and not its loading. The English file is written in both cases: tur.traineddata alone
  // makes the difference.
  fs::path data_folder(const fs::path& relative, bool with_turkish) {
    const fs::path folder = dir_.path() / relative;
    fs::create_directories(folder);
    std::ofstream(folder / "eng.traineddata") << "x";
    if (with_turkish) std::ofstream(folder / "tur.traineddata") << "x";
    return folder;
  }

  testing::TempDir dir_;
  std::optional<std::string> saved_;
};

// Debian's tesseract-ocr-tur installs its data here (the package's file list).
const char* const kDebianTessdata = "/usr/share/tesseract-ocr/5/tessdata";

TEST_F(PrepareOcrData, NamesTheFolderThatHoldsTheTurkishData) {
  struct Case {
    const char* label;
    fs::path relative;
    bool with_turkish;
    bool expect_system;
  };
  const Case cases[] = {
      {"shipped folder with the language", "uygulama/tessdata", true, false},
      {"a path with Turkish letters and blanks is used as it is", "Kullanıcılar/Şule Öz/tessdata",
       true, false},
      {"shipped folder without the language falls back to the system's", "eksik/tessdata", false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path folder = data_folder(c.relative, c.with_turkish);
    prepare_ocr_data(folder, platform_ocr_data_paths());
    EXPECT_EQ(prefix(), c.expect_system ? std::string(kDebianTessdata) : folder.string());
  }
  // A folder that was never created falls back like one without the Turkish file.
  prepare_ocr_data(dir_.path() / "yok", platform_ocr_data_paths());
  EXPECT_EQ(prefix(), kDebianTessdata);
}

// A platform whose OCR engine reads only another path (as a Windows one reads only ASCII
// paths) and that has no language data of its own.
class RedirectingPaths final : public OcrDataPaths {
 public:
  // The added "kisa" shows in the result whether the path went through this conversion.
  fs::path engine_readable(const fs::path& folder) const override { return folder / "kisa"; }
  std::optional<fs::path> system_data_folder() const override { return std::nullopt; }
};

TEST_F(PrepareOcrData, UsesThePathThePlatformCanRead) {
  const RedirectingPaths paths;
  const fs::path shipped = data_folder("uygulama/tessdata", true);
  prepare_ocr_data(shipped, paths);
  EXPECT_EQ(prefix(), (shipped / "kisa").string());

  // No data anywhere: the given folder, as the platform reads it.
  const fs::path empty = dir_.path() / "bos";
  prepare_ocr_data(empty, paths);
  EXPECT_EQ(prefix(), (empty / "kisa").string());
}

TEST(ExtractionConfig, AsksForTesseractInTurkish) {
  const ExtractionConfig config = extraction_config();
  EXPECT_TRUE(config.ocr_enabled);
  EXPECT_EQ(config.ocr_backend, "tesseract");
  // The same name as the tur.traineddata file that decides the choice of the folder.
  EXPECT_EQ(config.ocr_language, "tur");
}

TEST_F(PrepareOcrData, TheChoiceIsReadSafelyByExtractionsOnOtherThreads) {
  const fs::path shipped = data_folder("uygulama/tessdata", true);
  const fs::path other = data_folder("diger/tessdata", true);
  std::vector<std::thread> readers;
  std::atomic<bool> torn = false;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      for (int round = 0; round < 2000; ++round) {
        const fs::path seen = extraction_config().ocr_data_folder;
        // A path read halfway through a change would match none of these values.
        if (!seen.empty() && seen != shipped && seen != other && seen != kDebianTessdata) {
          torn = true;
        }
      }
    });
  }
  // The even rounds choose shipped and the odd ones other. The last round is 199, so other must be
  // the choice that remains at the end.
  for (int round = 0; round < 200; ++round) {
    prepare_ocr_data(round % 2 == 0 ? shipped : other, platform_ocr_data_paths());
  }
  for (auto& reader : readers) reader.join();
  EXPECT_FALSE(torn);
  EXPECT_EQ(prefix(), other.string());
}

}  // namespace
}  // namespace mirvak
