#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "masking/compiled_dictionary.h"
#include "masking/span_collector.h"

namespace mirvak {

// The dictionary's names that start in text[begin, end), as if each name were searched by itself
// with FoldedText::find_all, but in one pass over the folded text.
void add_dictionary_spans(std::string_view text, std::size_t begin, std::size_t end,
                          const CompiledDictionary& dictionary, SpanCollector& spans);

// Bounds for searching the dictionary piece by piece: `bounds` (from split_into_pieces) with each
// inner bound moved out of the white-space run it falls in, so that each piece folds as it does
// within the whole. Linear in the text.
std::vector<std::size_t> dictionary_bounds(std::string_view text,
                                           const std::vector<std::size_t>& bounds);

}  // namespace mirvak
