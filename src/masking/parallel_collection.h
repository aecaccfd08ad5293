#pragma once

#include <cstddef>
#include <vector>

#include "masking/compiled_dictionary.h"
#include "masking/detector.h"
#include "masking/pattern_passes.h"
#include "masking/regex_pattern.h"

namespace mirvak {

// The candidates of every source in the order of the sources, searched on up to `threads`
// threads: the dictionary and each pattern over each piece of the text, the e-mail search over
// the whole, then each source's pieces joined and turned into spans.
// Unresolved: overlapping spans stay for resolve_overlaps (of the dictionary's, when a piece
// holds many, only those it can keep).
std::vector<DetectedSpan> collect_in_parallel(const RegexSubject& subject,
                                              const CompiledDictionary& dictionary,
                                              const std::vector<PatternPass>& passes,
                                              EntityKindSet enabled, std::size_t piece_bytes,
                                              std::size_t threads);

}  // namespace mirvak
