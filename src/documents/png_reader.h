#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace mirvak {

// A decoded PNG: 8 bits per sample, one sample (grey) or three (RGB) per pixel, rows top to
// bottom without padding; transparency laid on white.
struct PngImage {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 or 3
  int dpi = 0;       // from the pHYs chunk; 0 when the file names none
  std::vector<std::uint8_t> pixels;
};

// Decodes the PNG in `bytes` on libpng without a word on the standard error stream. The
// chunks are walked first: a chunk longer than the bytes left, or an image of more than
// `max_pixels` pixels, is refused before libpng allocates anything. Fails with Other.
Result<PngImage> read_png(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels);

}  // namespace mirvak
