// OCR on Tesseract 5.
#include <omp.h>
#include <tesseract/baseapi.h>

#include "documents/ocr_engine.h"

namespace mirvak {

OcrEngine::OcrEngine(std::unique_ptr<tesseract::TessBaseAPI> api) : api_(std::move(api)) {}

OcrEngine::~OcrEngine() {
  if (api_) api_->End();
}

Result<std::unique_ptr<OcrEngine>> OcrEngine::start(const std::string& language,
                                                    const std::filesystem::path& data_folder) {
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  // A data path given here wins over TESSDATA_PREFIX; without one Tesseract reads that variable
  // or its built-in folder.
  const char* data_path = data_folder.empty() ? nullptr : data_folder.c_str();
  if (api->Init(data_path, language.c_str(), tesseract::OEM_DEFAULT) != 0) {
    api->End();
    return AppError::other("OCR dil verisi yüklenemedi (" + language + ")");
  }
  // Whole pages with any layout, as the tesseract command does by default.
  api->SetPageSegMode(tesseract::PSM_AUTO);
  return std::unique_ptr<OcrEngine>(new OcrEngine(std::move(api)));
}

int OcrEngine::set_threads_of_this_thread(int threads) {
  // Tesseract parallelises inside a page with OpenMP; its thread count is kept per thread.
  const int before = omp_get_max_threads();
  omp_set_num_threads(threads);
  return before;
}

Result<std::string> OcrEngine::recognise(const Picture& picture) {
  api_->SetImage(picture.pix());
  std::unique_ptr<char[]> text(api_->GetUTF8Text());
  api_->Clear();
  if (!text) return AppError::other("OCR tamamlanamadı");
  return std::string(text.get());
}

}  // namespace mirvak
