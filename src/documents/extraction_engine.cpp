#include "documents/extraction_engine.h"

#include <memory>
#include <optional>

#include "base/white_space.h"
#include "documents/ocr_engine.h"
#include "documents/pdf_document.h"
#include "documents/picture.h"
#include "documents/utf8_text.h"

namespace mirvak {
namespace {

std::size_t visible_char_count(std::string_view text, std::size_t enough) {
  std::size_t count = 0;
  for (const std::string_view word : split_white_space(text)) {
    count += utf8_code_point_count(word);
    if (count >= enough) break;
  }
  return count;
}

bool has_visible_text(std::string_view text) { return visible_char_count(text, 1) > 0; }

// Starts the OCR engine the first time a page needs it.
class LazyOcr {
 public:
  explicit LazyOcr(const ExtractionConfig& config) : config_(config) {}

  Result<OcrEngine*> engine() {
    if (!config_.ocr_enabled) return AppError::other("OCR kapalı");
    if (config_.ocr_backend != "tesseract") {
      return AppError::other("bilinmeyen OCR motoru: " + config_.ocr_backend);
    }
    if (!engine_) {
      auto started = OcrEngine::start(config_.ocr_language);
      if (!started) return std::move(started).error();
      engine_ = std::move(*started);
    }
    return engine_.get();
  }

 private:
  const ExtractionConfig& config_;
  std::unique_ptr<OcrEngine> engine_;
};

void append_page(std::string& text, std::string_view page) {
  if (!text.empty()) text += "\n\n";
  text += page;
  while (!text.empty() && text.back() == '\n') text.pop_back();
}

Result<std::string> ocr_pdf_page(const PdfDocument& document, int index, LazyOcr& ocr) {
  auto engine = ocr.engine();
  if (!engine) return std::move(engine).error();
  auto image = document.render_page(index, kOcrRenderDpi, kMaxImagePixels);
  if (!image) return std::move(image).error();
  auto picture = picture_from_grey(*image);
  if (!picture) return std::move(picture).error();
  return (*engine)->recognise(*picture);
}

Result<EngineOutput> extract_pdf(std::span<const std::uint8_t> bytes,
                                 const ExtractionConfig& config) {
  auto document = open_pdf_document(bytes);
  if (!document) return std::move(document).error();
  LazyOcr ocr(config);
  EngineOutput output;
  // An OCR failure is reported only when no page gave any text: one page the engine cannot
  // read must not cost the text of all the others.
  std::optional<AppError> ocr_failure;
  const int pages = (*document)->page_count();
  for (int index = 0; index < pages; ++index) {
    // A page missing from a damaged page tree has no text; the other pages still count.
    auto layer = (*document)->page_text(index);
    std::string page = layer ? std::move(*layer) : std::string();
    if (config.ocr_enabled && visible_char_count(page, kMinTextLayerChars) < kMinTextLayerChars) {
      auto recognised = ocr_pdf_page(**document, index, ocr);
      if (!recognised) {
        if (!ocr_failure) ocr_failure = std::move(recognised).error();
      } else if (has_visible_text(*recognised)) {
        page = std::move(*recognised);
        output.used_ocr = true;
      }
    }
    append_page(output.text, page);
  }
  if (ocr_failure && !has_visible_text(output.text)) return *ocr_failure;
  return output;
}

Result<EngineOutput> extract_image(std::span<const std::uint8_t> bytes,
                                   const ExtractionConfig& config) {
  auto pages = image_page_count(bytes);
  if (!pages) return std::move(pages).error();
  LazyOcr ocr(config);
  auto engine = ocr.engine();
  if (!engine) return std::move(engine).error();
  EngineOutput output;
  output.used_ocr = true;
  for (int index = 0; index < *pages; ++index) {
    auto picture = decode_image_page(bytes, index);
    if (!picture) return std::move(picture).error();
    auto recognised = (*engine)->recognise(*picture);
    if (!recognised) return std::move(recognised).error();
    append_page(output.text, *recognised);
  }
  return output;
}

}  // namespace

Result<EngineOutput> run_extraction_engine(std::span<const std::uint8_t> bytes,
                                           std::string_view mime_type,
                                           const ExtractionConfig& config) {
  if (mime_type == "application/pdf") return extract_pdf(bytes, config);
  if (mime_type == "image/png" || mime_type == "image/jpeg" || mime_type == "image/tiff") {
    return extract_image(bytes, config);
  }
  return AppError::other("desteklenmeyen içerik türü: " + std::string(mime_type));
}

}  // namespace mirvak
