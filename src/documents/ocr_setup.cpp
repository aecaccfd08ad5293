/*
 * Holds one process-wide choice of language-data folder. prepare_ocr_data settles it and stores it
 * under a mutex; extraction_config copies it under the same mutex into each new settings object,
 * so a caller's copy is unaffected by a later choice.
 */
#include "documents/ocr_setup.h"

#include <mutex>
#include <string>
#include <system_error>

namespace mirvak {
namespace {

// With the error_code overload, a folder that is missing or cannot be read gives false instead of
// an exception.
bool holds_language_data(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_regular_file(folder / (std::string(kOcrLanguage) + ".traineddata"),
                                          error);
}

// The folder chosen at start-up, read by every extraction thread.
struct ChosenFolder {
  std::mutex mutex;
  std::filesystem::path folder;  // guarded by mutex
};

ChosenFolder& chosen_folder() {
  static ChosenFolder chosen;
  return chosen;
}

}  // namespace

void prepare_ocr_data(const std::filesystem::path& folder, const OcrDataPaths& paths) {
  std::filesystem::path chosen = folder;
  if (!holds_language_data(folder)) {
    if (auto system = paths.system_data_folder(); system && holds_language_data(*system)) {
      chosen = *system;
    }
  }
  // Worked out before locking, so the mutex is held only for the move.
  std::filesystem::path readable = paths.engine_readable(chosen);
  ChosenFolder& kept = chosen_folder();
  std::lock_guard lock(kept.mutex);
  kept.folder = std::move(readable);
}

ExtractionConfig extraction_config() {
  ExtractionConfig config;
  config.ocr_enabled = true;
  config.ocr_backend = "tesseract";
  config.ocr_language = kOcrLanguage;
  ChosenFolder& kept = chosen_folder();
  std::lock_guard lock(kept.mutex);
  config.ocr_data_folder = kept.folder;
  return config;
}

}  // namespace mirvak
