#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"
#include "documents/extracted_text.h"
#include "documents/extraction_engine.h"

namespace mirvak {

// The most characters (Unicode scalar values) of text kept for one file.
inline constexpr std::size_t kMaxExtractedChars = 400'000;

// The text of one imported file, normalised for storing: "\r\n" becomes "\n", trailing white
// space of each line goes, each run of blank lines becomes one, white space at both ends of the
// whole goes, and the text is cut to kMaxExtractedChars. `name` picks the reader by its
// extension and appears in messages. Fails with Other "belgede okunabilir metin bulunamadı"
// when nothing readable is left, else with the reader's error. Touches no shared state; may
// block for seconds (OCR). `limits.stopped` is asked between pages and ends the extraction
// with Other kExtractionStopped.
Result<ExtractedText> extract_text(std::span<const std::uint8_t> bytes, std::string_view name,
                                   const ExtractionLimits& limits = {});

// The reader's text without normalisation. `depth` counts the EYP packages around the file
// (0 for the imported file itself).
Result<ExtractedText> extract_raw_text(std::span<const std::uint8_t> bytes, std::string_view name,
                                       int depth);

}  // namespace mirvak
