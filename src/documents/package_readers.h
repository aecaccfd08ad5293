#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "documents/expansion_budget.h"
#include "documents/extracted_text.h"
#include "documents/extraction_engine.h"

namespace mirvak {

class ZipReader;

// The readers of the ZIP-based kinds. Each takes the file's whole bytes and the budget of
// the imported file they belong to, and returns the text without normalisation.

// DOCX: the text of the "w:t" elements of "word/document.xml", a line feed after each
// paragraph and each "w:br", a tab for each "w:tab".
Result<ExtractedText> read_docx_text(std::span<const std::uint8_t> bytes, ExpansionBudget& budget);

// UDF: the text after "<content>" in "content.xml": its CDATA section as it stands, else the
// text up to "</content>" with one level of XML escapes undone.
Result<ExtractedText> read_udf_text(std::span<const std::uint8_t> bytes, ExpansionBudget& budget);

// EYP: the readable entries of the package, each read at `depth` + 1 and headed by its name,
// the cover letter ("ustyazi") first; a part that fails is reported in its place.
Result<ExtractedText> read_eyp_text(std::span<const std::uint8_t> bytes, int depth,
                                    const ExtractionLimits& limits, ExpansionBudget& budget);

// The names of the package's entries worth reading, in archive order: entries that open,
// are no folder and have a kind we can read.
std::vector<std::string> eyp_entry_names(const ZipReader& package);

// Whether EYP entry `a` is read before `b`: a cover letter first, then byte-wise order.
bool eyp_entry_before(std::string_view a, std::string_view b);

}  // namespace mirvak
