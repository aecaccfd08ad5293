#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"
#include "documents/expansion_budget.h"
#include "documents/extracted_text.h"

namespace mirvak {

// extract_raw_text within the expansion budget of the imported file that holds this part.
Result<ExtractedText> extract_raw_text_within(std::span<const std::uint8_t> bytes,
                                              std::string_view name, int depth,
                                              ExpansionBudget& budget);

}  // namespace mirvak
