#include "masking/dictionary_spans.h"

#include <algorithm>

#include "base/utf8.h"
#include "masking/folded_text.h"
#include "masking/unicode_text.h"

namespace mirvak {

// The dictionary's names that start in text[begin, end), as if each name were searched by itself
// with FoldedText::find_all, but in one pass over the folded text. They come by end rather than
// by entry: resolve_overlaps orders them all the same, since of two dictionary spans only those
// of one range tie on its keys, and those come in entry order here too (one needle's copies
// end at one node of the automaton, in entry order).
void add_dictionary_spans(std::string_view text, std::size_t begin, std::size_t end,
                          const CompiledDictionary& dictionary, SpanCollector& spans) {
  if (dictionary.empty() || begin >= end) return;
  // Past `end`, enough folded text for the longest name that starts before it: a white-space
  // run folds to one byte, any other character to at least one.
  std::size_t reach = end;
  for (std::size_t folded = 1; folded < dictionary.search().longest_needle() && reach < text.size();
       ++folded) {
    if (!is_white_space_code_point(next_code_point(text, reach))) continue;
    while (reach < text.size()) {
      std::size_t next = reach;
      if (!is_white_space_code_point(next_code_point(text, next))) break;
      reach = next;
    }
  }
  const FoldedText folded = FoldedText::build(text, begin, reach);
  for (const auto& occurrence : dictionary.search().find_all(folded.folded())) {
    std::size_t start = 0;
    std::size_t stop = 0;
    if (!folded.source_range(occurrence.start, occurrence.end, start, stop)) continue;
    if (start >= end) continue;  // the next piece's
    if (!folded.is_word_boundary(start, FoldedText::Side::Before) ||
        !folded.is_word_boundary(stop, FoldedText::Side::After)) {
      continue;
    }
    spans.add(start, stop, kDictionaryScore, dictionary.kind(occurrence.needle));
  }
}

// Bounds for searching the dictionary piece by piece: `bounds` with each inner bound moved out
// of the white-space run it falls in, so that each piece folds as it does within the whole.
// A bound never moves back over a run an earlier one crossed, so each run is walked once; one
// moved to the end of the text ends the pieces.
std::vector<std::size_t> dictionary_bounds(std::string_view text,
                                           const std::vector<std::size_t>& bounds) {
  std::vector<std::size_t> moved = {0};
  std::size_t reached = 0;  // the furthest any bound has moved
  for (std::size_t i = 1; i + 1 < bounds.size() && reached < text.size(); ++i) {
    std::size_t bound = std::max(bounds[i], reached);
    while (bound > 0 && bound < text.size()) {
      std::size_t before = bound;
      std::size_t after = bound;
      if (!is_white_space_code_point(previous_code_point(text, before)) ||
          !is_white_space_code_point(next_code_point(text, after))) {
        break;
      }
      bound = after;
    }
    reached = bound;
    if (bound < text.size() && bound > moved.back()) moved.push_back(bound);
  }
  moved.push_back(text.size());
  return moved;
}

}  // namespace mirvak
