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

// Every name that starts in text[begin, end), unresolved, as add_dictionary_spans finds them
// before settling; or false and none when there are more than `most_spans` (names nested in one
// another: add_dictionary_spans then keeps only what it must). Pieces of `dictionary_bounds` may
// be searched on several threads at once.
bool add_dictionary_piece_spans(std::string_view text, std::size_t begin, std::size_t end,
                                const CompiledDictionary& dictionary, SpanCollector& spans,
                                std::size_t most_spans);

// Bounds for folding the text piece by piece: `bounds` (from split_into_pieces) with each inner
// bound moved out of the white-space run it falls in, so that each piece folds as it does within
// the whole. Linear in the text.
std::vector<std::size_t> dictionary_bounds(std::string_view text,
                                           const std::vector<std::size_t>& bounds);

}  // namespace mirvak
