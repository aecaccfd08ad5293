#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"
#include "documents/expansion_budget.h"
#include "documents/extracted_text.h"
#include "documents/extraction_engine.h"

namespace mirvak {

// extract_raw_text within the expansion budget and the limits of the imported file that holds
// this part.
Result<ExtractedText> extract_raw_text_within(std::span<const std::uint8_t> bytes,
                                              std::string_view name, int depth,
                                              ExpansionBudget& budget,
                                              const ExtractionLimits& limits);

}  // namespace mirvak
