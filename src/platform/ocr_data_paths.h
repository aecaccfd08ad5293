#pragma once

#include <filesystem>
#include <optional>

namespace mirvak {

// Where the OCR engine of this platform can read its language data from. Safe from any
// thread; may touch the file system.
class OcrDataPaths {
 public:
  virtual ~OcrDataPaths() = default;
  // A path through which the OCR engine opens the language data of `folder`: the folder
  // itself, or a stand-in the platform needs (a Windows engine reads only plain ASCII paths:
  // there the short path, or a copy under ProgramData). Never fails: `folder` as it is when
  // nothing better exists.
  virtual std::filesystem::path engine_readable(const std::filesystem::path& folder) const = 0;
  // The language-data folder the system's own OCR package installs, if there is one.
  virtual std::optional<std::filesystem::path> system_data_folder() const = 0;
};

const OcrDataPaths& platform_ocr_data_paths();

}  // namespace mirvak
