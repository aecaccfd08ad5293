#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace mirvak {

// A grey image: one byte per pixel (0 black, 255 white), rows top to bottom, no padding.
struct GreyImage {
  int width = 0;
  int height = 0;
  int dpi = 0;
  std::vector<std::uint8_t> pixels;
};

// One PDF file opened for reading: the two things text extraction needs of a PDF library.
// A backend lives in a file of its own (poppler_pdf_document.cpp) and can be replaced by
// another that keeps this contract. Failures are Other holding a short Turkish message.
// Not safe to share between threads.
class PdfDocument {
 public:
  virtual ~PdfDocument() = default;

  virtual int page_count() const = 0;
  // The text layer of page `index` (from 0) in reading order, as UTF-8, without line breaks
  // at its end; empty for a page without one (a scan).
  virtual Result<std::string> page_text(int index) const = 0;
  // Page `index` drawn on white at `dpi`, or at the highest resolution below it whose image
  // holds at most `max_pixels` pixels.
  virtual Result<GreyImage> render_page(int index, int dpi, std::uint64_t max_pixels) const = 0;
};

// Opens the PDF in `bytes`, which must outlive the document. Fails when the bytes are no PDF
// the backend can read, or when the file needs a password to open.
Result<std::unique_ptr<PdfDocument>> open_pdf_document(std::span<const std::uint8_t> bytes);

}  // namespace mirvak
