#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace mirvak {

// The settings of one call of the extraction engine.
struct ExtractionConfig {
  bool ocr_enabled = false;
  std::string ocr_backend;   // only "tesseract" is known
  std::string ocr_language;  // a Tesseract language, e.g. "tur"
  // The folder that holds the language data files; empty: where Tesseract itself looks.
  std::filesystem::path ocr_data_folder;
};

// What the engine found in one file.
struct EngineOutput {
  std::string text;  // UTF-8; pages follow each other, a blank line between two
  // Set by the engine itself: true when OCR produced text of this file.
  bool used_ocr = false;
};

// When to end an extraction early.
struct ExtractionLimits {
  // No more pages are read once the pages before them hold this many visible characters.
  std::size_t enough_chars = std::numeric_limits<std::size_t>::max();
  // Asked between pages; true ends the extraction with kExtractionStopped. Once true, it stays
  // true for the rest of the extraction.
  std::function<bool()> stopped;
};

inline constexpr std::string_view kExtractionStopped = "belge işleme durduruldu";

// Whether `limits` asks the extraction to end now. The callers decide on this, never on the
// text of an error.
bool asked_to_stop(const ExtractionLimits& limits);
// The error of an extraction ended because it was asked to stop: Other kExtractionStopped.
AppError extraction_stopped_error();
// The most pages of one file that OCR reads; a file that needs more is refused before any is
// read. A scanned case file of a few thousand pages fits.
inline constexpr int kMaxOcrPages = 5000;

// The resolution at which a PDF page without a text layer is drawn for OCR.
inline constexpr int kOcrRenderDpi = 300;
// A page whose text layer holds fewer visible characters than this is treated as a scan.
inline constexpr std::size_t kMinTextLayerChars = 10;

// Our document text-extraction engine: the text of a PDF ("application/pdf") or an image
// ("image/png", "image/jpeg", "image/tiff"; every page of a TIFF). A PDF page keeps its text
// layer; a page whose layer is (nearly) empty is drawn at kOcrRenderDpi (less for a page too
// large for kMaxImagePixels) and recognised when `config` enables OCR. Images are always
// recognised. Pages are read by several OCR engines at once; the text is the same as read one
// page after another. Blocks until done. Fails with Other holding the engine's own message.
Result<EngineOutput> run_extraction_engine(std::span<const std::uint8_t> bytes,
                                           std::string_view mime_type,
                                           const ExtractionConfig& config,
                                           const ExtractionLimits& limits = {});

}  // namespace mirvak
