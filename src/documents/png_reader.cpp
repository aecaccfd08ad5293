// PNG decoding on libpng's simplified interface, which keeps warnings to itself.
#include "documents/png_reader.h"

#include <png.h>

#include <cstring>
#include <string>

namespace mirvak {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t big_endian_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

AppError damaged() { return AppError::other("PNG dosyası bozuk"); }

struct ChunkFacts {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int dpi = 0;
};

// Walks the chunks up to IEND (or the end of the bytes) without decoding any of them.
Result<ChunkFacts> walk_chunks(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return damaged();
  ChunkFacts facts;
  bool header_seen = false;
  std::size_t at = 8;
  // A chunk is its length and type (8 bytes), its data and a CRC (4 bytes); fewer than 8 bytes
  // left over are no chunk and are ignored.
  while (bytes.size() - at >= 8) {
    const std::uint32_t length = big_endian_at(bytes, at);
    const std::span<const std::uint8_t> type = bytes.subspan(at + 4, 4);
    if (bytes.size() - at < 12 || length > bytes.size() - at - 12) return damaged();
    const std::span<const std::uint8_t> data = bytes.subspan(at + 8, length);
    if (std::memcmp(type.data(), "IHDR", 4) == 0 && length >= 8) {
      facts.width = big_endian_at(data, 0);
      facts.height = big_endian_at(data, 4);
      header_seen = true;
    } else if (std::memcmp(type.data(), "pHYs", 4) == 0 && length >= 9 && data[8] == 1) {
      // Pixels per metre, rounded to dots per inch.
      facts.dpi = static_cast<int>(static_cast<double>(big_endian_at(data, 0)) / 39.37 + 0.5);
    } else if (std::memcmp(type.data(), "IEND", 4) == 0) {
      break;
    }
    at += 12 + std::size_t{length};
  }
  if (!header_seen) return damaged();
  return facts;
}

}  // namespace

Result<PngImage> read_png(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels) {
  auto facts = walk_chunks(bytes);
  if (!facts) return std::move(facts).error();
  if (facts->width == 0 || facts->height == 0 || facts->width > 0x7fffffff ||
      facts->height > 0x7fffffff) {
    return AppError::other("görüntünün boyutu geçersiz");
  }
  if (std::uint64_t{facts->width} * facts->height > max_pixels) {
    return AppError::other("görüntü çok büyük (" + std::to_string(facts->width) + " x " +
                           std::to_string(facts->height) + " piksel)");
  }

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    png_image_free(&image);
    return damaged();
  }
  if (image.width != facts->width || image.height != facts->height) {
    png_image_free(&image);
    return damaged();
  }
  const bool colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  image.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  PngImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.channels = colour ? 3 : 1;
  out.dpi = facts->dpi;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  png_color white{255, 255, 255};
  if (png_image_finish_read(&image, &white, out.pixels.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return damaged();
  }
  return out;
}

}  // namespace mirvak
