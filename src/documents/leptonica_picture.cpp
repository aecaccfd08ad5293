// Image decoding on Leptonica.
#include <leptonica/allheaders.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "documents/picture.h"
#include "documents/png_reader.h"

namespace mirvak {
namespace {

// Leptonica reports every failure on the standard error stream; ours go into results.
void silence_leptonica_once() {
  // The severity belongs to the whole library, so one call serves every image; concurrent first
  // callers wait here until it is set.
  static std::once_flag once;
  std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

enum class ImageFormat { Png, Jpeg, Tiff, Other };

// Any format but the three ends as Other. The 16-byte minimum also covers the TIFF code below,
// which reads the 8-byte header and computes `bytes.size() - 2` without checking the length again.
ImageFormat image_format(std::span<const std::uint8_t> bytes) {
  // findFileFormatBuffer looks at up to the first 12 bytes without knowing the length.
  if (bytes.size() < 16) return ImageFormat::Other;
  l_int32 format = IFF_UNKNOWN;
  if (findFileFormatBuffer(bytes.data(), &format) != 0) return ImageFormat::Other;
  if (format == IFF_PNG) return ImageFormat::Png;
  if (format == IFF_JFIF_JPEG) return ImageFormat::Jpeg;
  if (L_FORMAT_IS_TIFF(format)) return ImageFormat::Tiff;
  return ImageFormat::Other;
}

AppError unknown_format_error() {
  return AppError::other("görüntü biçimi tanınmadı (PNG, JPEG veya TIFF değil)");
}

// Signs are tested before the casts, since a negative number would turn into a huge unsigned one.
// The product is taken in 64 bits: 8000 x 5000 is exactly 40,000,000 and passes, 60000 x 60000
// would overflow 32 bits and is refused.
Result<void> check_size(l_int32 width, l_int32 height) {
  if (width <= 0 || height <= 0) return AppError::other("görüntünün boyutu geçersiz");
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxImagePixels) {
    return AppError::other("görüntü çok büyük (" + std::to_string(width) + " x " +
                           std::to_string(height) + " piksel)");
  }
  return ok();
}

// Replaces `pix` by a copy in a form OCR takes: no colour map, no transparency (laid on
// white), and 1, 8 or 32 bits per pixel.
Pix* prepare_for_ocr(Pix* pix) {
  // Swaps in the converted image and frees the old one. On null it leaves `pix` alone, so the
  // failing branch still has it to destroy.
  const auto replace = [&pix](Pix* next) {
    if (next == nullptr) return false;
    if (next != pix) pixDestroy(&pix);
    pix = next;
    return true;
  };
  // The colour map goes first: an 8-bit palette image would otherwise pass the depth test below
  // with palette indexes in place of grey values.
  if (pixGetColormap(pix) != nullptr &&
      !replace(pixRemoveColormap(pix, REMOVE_CMAP_BASED_ON_SRC))) {
    pixDestroy(&pix);
    return nullptr;
  }
  // Four samples per pixel mean an alpha channel. Leptonica keeps red in the top byte, so
  // 0xffffff00 is white.
  if (pixGetDepth(pix) == 32 && pixGetSpp(pix) == 4 &&
      !replace(pixAlphaBlendUniform(pix, 0xffffff00))) {
    pixDestroy(&pix);
    return nullptr;
  }
  // Read only now, because the steps above can change the depth. Depths such as 2, 4 and 16 become
  // 8-bit grey.
  const l_int32 depth = pixGetDepth(pix);
  if (depth != 1 && depth != 8 && depth != 32 && !replace(pixConvertTo8(pix, 0))) {
    pixDestroy(&pix);
    return nullptr;
  }
  return pix;
}

// The 16- or 32-bit unsigned number at `at` in the byte order of the TIFF file; `big` for
// "MM" files.
std::uint32_t tiff_number(std::span<const std::uint8_t> bytes, std::size_t at, int size, bool big) {
  // Takes the most significant byte first in either order: 2A 00 in an "II" file is read as 00,
  // then 2A, giving 42. Nothing is checked against the length here; callers do that first.
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) {
    const std::uint32_t byte = bytes[at + static_cast<std::size_t>(big ? i : size - 1 - i)];
    value = (value << 8) | byte;
  }
  return value;
}

bool tiff_big_endian(std::span<const std::uint8_t> bytes) { return bytes[0] == 'M'; }

// Bytes 4 to 7 of the header hold this offset, the same four that next_tiff_page rewrites in its
// copy.
std::size_t first_tiff_directory(std::span<const std::uint8_t> bytes) {
  return tiff_number(bytes, 4, 4, tiff_big_endian(bytes));
}

// The offsets of a classic TIFF's page directories in chain order; none when a directory lies
// outside the file or the chain comes back on itself.
std::optional<std::vector<std::size_t>> tiff_directories(std::span<const std::uint8_t> bytes) {
  const bool big = tiff_big_endian(bytes);
  if (tiff_number(bytes, 2, 2, big) != 42) return std::nullopt;  // BigTIFF and others
  std::vector<std::size_t> directories;
  // Each directory takes at least 14 bytes of the file: a longer chain has a loop.
  const std::size_t most = bytes.size() / 14;
  std::size_t offset = first_tiff_directory(bytes);
  while (offset != 0) {
    // An offset below 8 would point into the header, and the upper bound leaves room for the
    // 2-byte field count. In a 140-byte file the eleventh directory is refused, which ends a
    // looping chain.
    if (offset < 8 || offset > bytes.size() - 2 || directories.size() >= most) return std::nullopt;
    const std::size_t fields = tiff_number(bytes, offset, 2, big);
    // A directory is a 2-byte count, 12 bytes per field and a 4-byte link to the next: 10 fields
    // take 126 bytes, with the link at `offset` + 122. Comparing with the bytes left avoids a sum
    // that could wrap.
    if (fields * 12 + 6 > bytes.size() - offset) return std::nullopt;
    directories.push_back(offset);
    offset = tiff_number(bytes, offset + 2 + fields * 12, 4, big);
  }
  // A first offset of 0 gives no pages; refusing it keeps the page count of an opened TIFF at 1 or
  // more.
  if (directories.empty()) return std::nullopt;
  return directories;
}

// Width and height from the page directory at `offset` of a classic TIFF; none when the
// directory lies outside the file or names no size.
std::optional<std::pair<l_int32, l_int32>> tiff_page_size(std::span<const std::uint8_t> bytes,
                                                          std::size_t offset) {
  const bool big = tiff_big_endian(bytes);
  if (tiff_number(bytes, 2, 2, big) != 42) return std::nullopt;  // BigTIFF and others
  if (offset < 8 || offset > bytes.size() - 2) return std::nullopt;
  const std::size_t fields = tiff_number(bytes, offset, 2, big);
  // Only the entries must fit here, since the link after them is not read.
  if (fields * 12 > bytes.size() - offset - 2) return std::nullopt;
  std::int64_t width = -1, height = -1;
  for (std::size_t i = 0; i < fields; ++i) {
    // An entry is tag (2 bytes), type (2), value count (4) and value (4).
    const std::size_t at = offset + 2 + i * 12;
    const std::uint32_t tag = tiff_number(bytes, at, 2, big);
    const std::uint32_t type = tiff_number(bytes, at + 2, 2, big);
    if (tag != 256 && tag != 257) continue;
    // SHORT (3) or LONG (4), one value, kept in the entry itself.
    if ((type != 3 && type != 4) || tiff_number(bytes, at + 4, 4, big) != 1) return std::nullopt;
    // A SHORT fills the first two bytes of the value field in both byte orders. Read as four bytes
    // in an "MM" file, a width of 2480 would come out 65536 times too large.
    const std::uint32_t value = tiff_number(bytes, at + 8, type == 3 ? 2 : 4, big);
    (tag == 256 ? width : height) = value;
  }
  // -1 still standing means the tag was absent. The 64-bit variables hold any LONG, so the range
  // is tested before narrowing; a size of 0 passes and is left to check_size.
  if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) return std::nullopt;
  return std::pair{static_cast<l_int32>(width), static_cast<l_int32>(height)};
}

// A Pix holding the decoded PNG: 8-bit grey, or 32-bit RGB.
Pix* pix_of(const PngImage& png) {
  Pix* pix = pixCreate(png.width, png.height, png.channels == 1 ? 8 : 32);
  if (pix == nullptr) return nullptr;
  if (png.dpi > 0) pixSetResolution(pix, png.dpi, png.dpi);
  l_uint32* data = pixGetData(pix);
  // Pix rows are padded to whole 32-bit words, so an 8-bit row of 5 pixels takes 2 words. The PNG
  // samples have no padding, which is why `source` simply runs on from row to row.
  const l_int32 words_per_line = pixGetWpl(pix);
  const std::uint8_t* source = png.pixels.data();
  for (int y = 0; y < png.height; ++y) {
    l_uint32* line = data + static_cast<std::size_t>(y) * words_per_line;
    for (int x = 0; x < png.width; ++x) {
      if (png.channels == 1) {
        // Leptonica orders pixels from the top byte of each word down; the macro finds the right
        // byte on little-endian machines, where a plain copy would shuffle every four pixels.
        SET_DATA_BYTE(line, x, *source++);
      } else {
        l_uint32 pixel = 0;
        composeRGBPixel(source[0], source[1], source[2], &pixel);
        line[x] = pixel;
        source += 3;
      }
    }
  }
  return pix;
}

}  // namespace

Picture::~Picture() {
  if (pix_ != nullptr) pixDestroy(&pix_);
}

// Owns `pix` from the call on: prepare_for_ocr has already destroyed it when it answers null.
Result<Picture> ImagePages::ready_for_ocr(Pix* pix) {
  pix = prepare_for_ocr(pix);
  if (pix == nullptr) return AppError::other("görüntü dönüştürülemedi");
  return Picture(pix);
}

Result<ImagePages> ImagePages::open(std::span<const std::uint8_t> bytes) {
  silence_leptonica_once();
  switch (image_format(bytes)) {
    case ImageFormat::Png:
      return ImagePages(bytes, Format::Png, 1);
    case ImageFormat::Jpeg:
      return ImagePages(bytes, Format::Jpeg, 1);
    case ImageFormat::Tiff:
      break;
    case ImageFormat::Other:
      return unknown_format_error();
  }
  auto directories = tiff_directories(bytes);
  if (!directories) return AppError::other("TIFF dosyası okunamadı");
  // The count is taken before the move below empties the vector; next() relies on it matching
  // `directories_`.
  ImagePages pages(bytes, Format::Tiff, static_cast<int>(directories->size()));
  pages.directories_ = std::move(*directories);
  return pages;
}

// `read_` advances whether or not the page decodes, so a damaged page 2 of 3 does not keep page 3
// from being read. For a TIFF it advances after the call, which uses it as the index.
Result<Picture> ImagePages::next() {
  if (read_ >= count_) return AppError::other("görüntüde böyle bir sayfa yok");
  Pix* pix = nullptr;
  if (format_ == Format::Tiff) {
    auto page = next_tiff_page();
    ++read_;
    return page;
  }
  ++read_;
  if (format_ == Format::Png) {
    auto png = read_png(bytes_, kMaxImagePixels);
    if (!png) return std::move(png).error();
    pix = pix_of(*png);
    if (pix == nullptr) return AppError::other("görüntü için bellek ayrılamadı");
  } else {
    l_int32 width = 0, height = 0, bits = 0, samples = 0, colour_map = 0, file_format = 0;
    // Reads the header alone, so an oversized image is refused before memory is taken for its
    // pixels.
    if (pixReadHeaderMem(bytes_.data(), bytes_.size(), &file_format, &width, &height, &bits,
                         &samples, &colour_map) != 0) {
      return AppError::other("görüntü başlığı okunamadı");
    }
    if (auto fits = check_size(width, height); !fits) return std::move(fits).error();
    pix = pixReadMem(bytes_.data(), bytes_.size());
    if (pix == nullptr) return AppError::other("görüntü çözülemedi");
    // The decoded size must be the one the header promised.
    if (pixGetWidth(pix) != width || pixGetHeight(pix) != height) {
      pixDestroy(&pix);
      return AppError::other("görüntü çözülemedi");
    }
  }
  return ready_for_ocr(pix);
}

Result<Picture> ImagePages::next_tiff_page() {
  const std::string unreadable = "TIFF sayfası " + std::to_string(read_ + 1) + " okunamadı";
  const std::size_t directory = directories_[static_cast<std::size_t>(read_)];
  const auto size = tiff_page_size(bytes_, directory);
  if (!size) return AppError::other(unreadable);
  if (auto fits = check_size(size->first, size->second); !fits) return std::move(fits).error();
  // Copied once, at the first page that gets this far, and reused: only the four offset bytes
  // differ between pages.
  if (tiff_copy_.empty()) tiff_copy_.assign(bytes_.begin(), bytes_.end());
  const bool big = tiff_big_endian(bytes_);
  // Writes the offset in the file's own byte order: 0x1234 becomes 34 12 00 00 in an "II" file and
  // 00 00 12 34 in an "MM" file.
  for (int i = 0; i < 4; ++i) {
    tiff_copy_[4 + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(directory >> (8 * (big ? 3 - i : i)));
  }
  Pix* pix = pixReadMemTiff(tiff_copy_.data(), tiff_copy_.size(), 0);
  if (pix == nullptr) return AppError::other(unreadable);
  if (pixGetWidth(pix) != size->first || pixGetHeight(pix) != size->second) {
    pixDestroy(&pix);
    return AppError::other("görüntü çözülemedi");
  }
  return ready_for_ocr(pix);
}

Result<Picture> picture_from_grey(const GreyImage& image) {
  if (auto fits = check_size(image.width, image.height); !fits) return std::move(fits).error();
  // The row loop below reads width x height bytes unchecked, so the buffer must hold exactly that
  // many.
  if (image.pixels.size() !=
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    return AppError::other("görüntü verisi eksik");
  }
  Pix* pix = pixCreate(image.width, image.height, 8);
  if (pix == nullptr) return AppError::other("görüntü için bellek ayrılamadı");
  pixSetResolution(pix, image.dpi, image.dpi);
  l_uint32* data = pixGetData(pix);
  const l_int32 words_per_line = pixGetWpl(pix);
  for (int y = 0; y < image.height; ++y) {
    l_uint32* line = data + static_cast<std::size_t>(y) * words_per_line;
    const std::uint8_t* source = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    for (int x = 0; x < image.width; ++x) SET_DATA_BYTE(line, x, source[x]);
  }
  // No prepare_for_ocr needed: a new 8-bit Pix has neither colour map nor alpha.
  return Picture(pix);
}

}  // namespace mirvak
