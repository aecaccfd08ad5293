// The PDF backend on poppler-cpp.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

#include "documents/pdf_document.h"

namespace mirvak {
namespace {

// poppler prints every complaint about a damaged file to the standard error stream; the
// caller hears of failures through our results instead.
void silence_poppler_once() {
  // The handler is one setting for the whole process. call_once also makes a second thread that
  // opens a document at the same moment wait until the handler is in place.
  static std::once_flag once;
  std::call_once(
      once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

// Owns the poppler document and creates a fresh page object for each text or render call, freeing
// it when the call returns. No page state is kept between calls.
class PopplerPdfDocument final : public PdfDocument {
 public:
  explicit PopplerPdfDocument(std::unique_ptr<poppler::document> document)
      : document_(std::move(document)) {}

  int page_count() const override { return document_->pages(); }

  // `index` counts from zero, while the error messages count from one: a failure at index 0 names
  // page 1.
  Result<std::string> page_text(int index) const override {
    std::unique_ptr<poppler::page> page(document_->create_page(index));
    if (!page) return AppError::other("PDF sayfası " + std::to_string(index + 1) + " açılamadı");
    // Reading order, as pdftotext gives it by default.
    const poppler::byte_array utf8 =
        page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
    std::string text(utf8.begin(), utf8.end());
    // poppler ends each page with line breaks and a form feed: separators, not page content.
    while (!text.empty() && (text.back() == '\f' || text.back() == '\n')) text.pop_back();
    // Only the end is trimmed, so "A\n\nB\n\f" gives "A\n\nB". A page without text gives an empty
    // string, which is a success.
    return text;
  }

  Result<GreyImage> render_page(int index, int dpi, std::uint64_t max_pixels) const override {
    std::unique_ptr<poppler::page> page(document_->create_page(index));
    if (!page) return AppError::other("PDF sayfası " + std::to_string(index + 1) + " açılamadı");
    const poppler::rectf box = page->page_rect(poppler::media_box);
    // Page sizes are in points, 72 to the inch.
    const double width_inches = std::abs(box.width()) / 72.0;
    const double height_inches = std::abs(box.height()) / 72.0;
    // A side may come out one pixel longer than the product of size and resolution.
    const auto fits = [&](double at_dpi) {
      // An upper bound on the bitmap size, computed in double so that a huge page cannot overflow
      // an integer. A page of 612 by 792 points is 8.5 by 11 inches; at 300 dpi the bound is 2551
      // * 3301 = 8420851 pixels.
      return (std::ceil(width_inches * at_dpi) + 1) * (std::ceil(height_inches * at_dpi) + 1) <=
             static_cast<double>(max_pixels);
    };
    double resolution = dpi;
    if (!fits(resolution)) {
      const double pixels = width_inches * height_inches * resolution * resolution;
      // The pixel count grows with the square of the resolution, hence the root. The estimate
      // leaves out the rounding in `fits`, so the loop below may step lower. For 8.5 by 11 inches
      // at 300 dpi and a limit of 2104000, the root gives 150, whose bound of 2106676 is still too
      // much; 149 gives 2079520 and is used.
      resolution = std::floor(resolution * std::sqrt(static_cast<double>(max_pixels) / pixels));
      while (resolution >= 1.0 && !fits(resolution)) resolution -= 1.0;
    }
    // Written as a negation so that a NaN is refused too, along with a `dpi` of zero.
    if (!(resolution >= 1.0)) {
      return AppError::other("PDF sayfası " + std::to_string(index + 1) + " çok büyük");
    }
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hint(poppler::page_renderer::antialiasing);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing);
    const poppler::image image = renderer.render_page(page.get(), resolution, resolution);
    // The bound above was only an estimate from the media box, so the real bitmap is measured
    // again. The format must be checked as well, because the copy below relies on one byte per
    // pixel.
    if (!image.is_valid() || image.format() != poppler::image::format_gray8 ||
        static_cast<std::uint64_t>(image.width()) * static_cast<std::uint64_t>(image.height()) >
            max_pixels) {
      return AppError::other("PDF sayfası " + std::to_string(index + 1) + " çizilemedi");
    }
    GreyImage grey;
    grey.width = image.width();
    grey.height = image.height();
    // The resolution really used, which may be lower than `dpi`. It is a whole number by now, so
    // the cast loses nothing.
    grey.dpi = static_cast<int>(resolution);
    grey.pixels.resize(static_cast<std::size_t>(grey.width) *
                       static_cast<std::size_t>(grey.height));
    const char* rows = image.const_data();
    for (int y = 0; y < grey.height; ++y) {
      // Source rows may be padded to more than `width` bytes, while `grey` is packed without gaps.
      // Each side therefore advances by its own row length.
      std::memcpy(grey.pixels.data() + static_cast<std::size_t>(y) * grey.width,
                  rows + static_cast<std::size_t>(y) * image.bytes_per_row(),
                  static_cast<std::size_t>(grey.width));
    }
    return grey;
  }

 private:
  std::unique_ptr<poppler::document> document_;
};

}  // namespace

Result<std::unique_ptr<PdfDocument>> open_pdf_document(std::span<const std::uint8_t> bytes) {
  // Must come before the load, which is where poppler first meets a damaged file.
  silence_poppler_once();
  // poppler takes the length as an int, so a larger size would not survive the cast below.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return AppError::other("PDF çok büyük");
  // poppler reads from these bytes without copying them, so they must outlive the returned
  // document.
  std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(
      reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
  if (!document) return AppError::other("PDF dosyası açılamadı");
  // A document that needs a password still loads, so the null check above does not catch it.
  if (document->is_locked()) return AppError::other("PDF parolayla korunuyor");
  return std::unique_ptr<PdfDocument>(std::make_unique<PopplerPdfDocument>(std::move(document)));
}

}  // namespace mirvak
