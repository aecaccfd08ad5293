#include "documents/ocr_setup.h"

#include <string>
#include <system_error>

#include "platform/environment.h"

namespace mirvak {
namespace {

bool holds_language_data(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_regular_file(folder / (std::string(kOcrLanguage) + ".traineddata"),
                                          error);
}

}  // namespace

void prepare_ocr_data(const std::filesystem::path& folder, const OcrDataPaths& paths) {
  std::filesystem::path chosen = folder;
  if (!holds_language_data(folder)) {
    if (auto system = paths.system_data_folder(); system && holds_language_data(*system)) {
      chosen = *system;
    }
  }
  // The folder itself: Tesseract 4 and later no longer add "tessdata" to the variable.
  set_environment_variable("TESSDATA_PREFIX", paths.engine_readable(chosen).string());
}

ExtractionConfig extraction_config() {
  ExtractionConfig config;
  config.ocr_enabled = true;
  config.ocr_backend = "tesseract";
  config.ocr_language = kOcrLanguage;
  return config;
}

}  // namespace mirvak
