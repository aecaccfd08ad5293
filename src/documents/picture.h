#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "documents/pdf_document.h"

struct Pix;

namespace mirvak {

// The most pixels of one image we decode or render: an A2 page at 300 dpi fits, a decoder
// bomb declaring 60000 x 60000 pixels does not.
inline constexpr std::uint64_t kMaxImagePixels = 40'000'000;

// One decoded image (a Leptonica Pix) with 1, 8 or 32 bits per pixel, no colour map and no
// transparency, ready for OCR. Move-only.
class Picture {
 public:
  Picture(Picture&& other) noexcept : pix_(other.pix_) { other.pix_ = nullptr; }
  Picture& operator=(Picture&&) = delete;
  Picture(const Picture&) = delete;
  ~Picture();

  Pix* pix() const { return pix_; }

 private:
  friend Result<Picture> decode_image_page(std::span<const std::uint8_t>, int);
  friend Result<Picture> picture_from_grey(const GreyImage&);
  explicit Picture(Pix* pix) : pix_(pix) {}
  Pix* pix_;
};

// The number of images in a PNG, JPEG or TIFF file: the pages of a TIFF, 1 for the others.
// Fails with Other when the bytes are none of these three formats.
Result<int> image_page_count(std::span<const std::uint8_t> bytes);

// Image `index` (from 0) of a PNG, JPEG or TIFF file. Fails with Other when the image is
// larger than kMaxImagePixels (checked from its header, before decoding) or cannot be decoded.
Result<Picture> decode_image_page(std::span<const std::uint8_t> bytes, int index);

Result<Picture> picture_from_grey(const GreyImage& image);

}  // namespace mirvak
