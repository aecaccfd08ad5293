#pragma once

#include <cstdint>
#include <span>
#include <vector>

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
  friend class ImagePages;
  friend Result<Picture> picture_from_grey(const GreyImage&);
  explicit Picture(Pix* pix) : pix_(pix) {}
  Pix* pix_;
};

// The images of a PNG, JPEG or TIFF file (every page of a TIFF, one for the others), decoded
// one after another in a single pass over the file. `bytes` must outlive the reader. Not safe
// to share between threads.
class ImagePages {
 public:
  // Fails with Other when the bytes are none of the three formats, or a TIFF whose pages
  // cannot be counted.
  static Result<ImagePages> open(std::span<const std::uint8_t> bytes);

  int count() const { return count_; }
  // The next image. Fails with Other when it is larger than kMaxImagePixels (checked from its
  // header, before decoding), cannot be decoded, or when all `count()` were read.
  Result<Picture> next();

 private:
  enum class Format { Png, Jpeg, Tiff };
  ImagePages(std::span<const std::uint8_t> bytes, Format format, int count)
      : bytes_(bytes), format_(format), count_(count) {}
  Result<Picture> next_tiff_page();
  // Takes `pix` and makes it ready for OCR.
  static Result<Picture> ready_for_ocr(Pix* pix);

  std::span<const std::uint8_t> bytes_;
  Format format_;
  int count_;
  int read_ = 0;
  // A TIFF's page directories in order, and a copy of the file whose header is pointed at
  // each in turn: the decoder then reads that page as the first, without walking the chain.
  std::vector<std::size_t> directories_;
  std::vector<std::uint8_t> tiff_copy_;
};

Result<Picture> picture_from_grey(const GreyImage& image);

}  // namespace mirvak
