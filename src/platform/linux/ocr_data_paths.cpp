#include "platform/ocr_data_paths.h"

#include <system_error>

namespace mirvak {
namespace {

class LinuxOcrDataPaths final : public OcrDataPaths {
 public:
  // Tesseract on Linux opens any path, whatever its characters.
  std::filesystem::path engine_readable(const std::filesystem::path& folder) const override {
    return folder;
  }

  std::optional<std::filesystem::path> system_data_folder() const override {
    // Debian's tesseract-ocr packages (Tesseract 5).
    const std::filesystem::path debian = "/usr/share/tesseract-ocr/5/tessdata";
    std::error_code error;
    if (std::filesystem::is_directory(debian, error)) return debian;
    return std::nullopt;
  }
};

}  // namespace

const OcrDataPaths& platform_ocr_data_paths() {
  static const LinuxOcrDataPaths paths;
  return paths;
}

}  // namespace mirvak
