// Image decoding on Leptonica.
#include <leptonica/allheaders.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "documents/picture.h"

namespace mirvak {
namespace {

// Leptonica reports every failure on the standard error stream; ours go into results.
void silence_leptonica_once() {
  static std::once_flag once;
  std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

enum class ImageFormat { Png, Jpeg, Tiff, Other };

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
  const auto replace = [&pix](Pix* next) {
    if (next == nullptr) return false;
    if (next != pix) pixDestroy(&pix);
    pix = next;
    return true;
  };
  if (pixGetColormap(pix) != nullptr &&
      !replace(pixRemoveColormap(pix, REMOVE_CMAP_BASED_ON_SRC))) {
    pixDestroy(&pix);
    return nullptr;
  }
  if (pixGetDepth(pix) == 32 && pixGetSpp(pix) == 4 &&
      !replace(pixAlphaBlendUniform(pix, 0xffffff00))) {
    pixDestroy(&pix);
    return nullptr;
  }
  const l_int32 depth = pixGetDepth(pix);
  if (depth != 1 && depth != 8 && depth != 32 && !replace(pixConvertTo8(pix, 0))) {
    pixDestroy(&pix);
    return nullptr;
  }
  return pix;
}

}  // namespace

Picture::~Picture() {
  if (pix_ != nullptr) pixDestroy(&pix_);
}

Result<int> image_page_count(std::span<const std::uint8_t> bytes) {
  silence_leptonica_once();
  switch (image_format(bytes)) {
    case ImageFormat::Png:
    case ImageFormat::Jpeg:
      return 1;
    case ImageFormat::Tiff:
      break;
    case ImageFormat::Other:
      return unknown_format_error();
  }
  FILE* stream = fopenReadFromMemory(bytes.data(), bytes.size());
  if (stream == nullptr) return AppError::other("TIFF dosyası okunamadı");
  l_int32 pages = 0;
  const l_ok counted = tiffGetCount(stream, &pages);
  std::fclose(stream);
  if (counted != 0 || pages <= 0) return AppError::other("TIFF dosyası okunamadı");
  return static_cast<int>(pages);
}

Result<Picture> decode_image_page(std::span<const std::uint8_t> bytes, int index) {
  silence_leptonica_once();
  const ImageFormat format = image_format(bytes);
  if (format == ImageFormat::Other) return unknown_format_error();
  l_int32 width = 0, height = 0, bits = 0, samples = 0, colour_map = 0, file_format = 0;
  Pix* pix = nullptr;
  if (format == ImageFormat::Tiff) {
    l_int32 resolution = 0;
    if (readHeaderMemTiff(bytes.data(), bytes.size(), index, &width, &height, &bits, &samples,
                          &resolution, &colour_map, &file_format) != 0) {
      return AppError::other("TIFF sayfası " + std::to_string(index + 1) + " okunamadı");
    }
    if (auto fits = check_size(width, height); !fits) return std::move(fits).error();
    pix = pixReadMemTiff(bytes.data(), bytes.size(), index);
  } else {
    if (index != 0) return AppError::other("görüntüde böyle bir sayfa yok");
    if (pixReadHeaderMem(bytes.data(), bytes.size(), &file_format, &width, &height, &bits, &samples,
                         &colour_map) != 0) {
      return AppError::other("görüntü başlığı okunamadı");
    }
    if (auto fits = check_size(width, height); !fits) return std::move(fits).error();
    pix = pixReadMem(bytes.data(), bytes.size());
  }
  if (pix == nullptr) return AppError::other("görüntü çözülemedi");
  // The decoded size must be the one the header promised.
  if (pixGetWidth(pix) != width || pixGetHeight(pix) != height) {
    pixDestroy(&pix);
    return AppError::other("görüntü çözülemedi");
  }
  pix = prepare_for_ocr(pix);
  if (pix == nullptr) return AppError::other("görüntü dönüştürülemedi");
  return Picture(pix);
}

Result<Picture> picture_from_grey(const GreyImage& image) {
  if (auto fits = check_size(image.width, image.height); !fits) return std::move(fits).error();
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
  return Picture(pix);
}

}  // namespace mirvak
