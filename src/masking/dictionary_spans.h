#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "masking/compiled_dictionary.h"
#include "masking/dictionary_span_buffer.h"
#include "masking/span_collector.h"

namespace mirvak {

inline constexpr std::size_t kDictionaryPieceBytes = 128 * 1024;

// The dictionary's names in the text, as if each name were searched by itself with
// FoldedText::find_all, but in one pass over the folded text; of those, only the spans that
// resolve_overlaps would keep (the dictionary's spans outrank every other kind, so the others
// cannot change which of them are kept). One pass over the whole text, folded about
// `piece_bytes` at a time: which of two overlapping names is kept may depend on names far before
// them. `batch_spans`: how many spans wait before their fate is settled (small ones only to test
// the settling).
void add_dictionary_spans(std::string_view text, const CompiledDictionary& dictionary,
                          SpanCollector& spans, std::size_t piece_bytes = kDictionaryPieceBytes,
                          std::size_t batch_spans = DictionarySpanBuffer::kBatchSpans);

// Bounds for folding the text piece by piece: `bounds` (from split_into_pieces) with each inner
// bound moved out of the white-space run it falls in, so that each piece folds as it does within
// the whole. Linear in the text.
std::vector<std::size_t> dictionary_bounds(std::string_view text,
                                           const std::vector<std::size_t>& bounds);

}  // namespace mirvak
