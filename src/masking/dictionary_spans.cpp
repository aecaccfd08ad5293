#include "masking/dictionary_spans.h"

#include <algorithm>

#include "base/utf8.h"
#include "masking/dictionary_span_buffer.h"
#include "masking/folded_text.h"
#include "masking/piecewise_search.h"
#include "masking/unicode_text.h"

namespace mirvak {
namespace {

// The source offset where the folded character that holds folded byte `position` begins.
std::size_t source_offset(const FoldedText& folded, std::size_t position) {
  while (position > 0 && is_utf8_continuation(folded.folded()[position])) --position;
  std::size_t start = 0;
  std::size_t end = 0;
  if (!folded.source_range(position, position + 1, start, end)) return 0;
  return start;
}

// sink(span, folded text, folded end) for each name that starts in text[begin, end), by end.
template <typename Sink>
void for_each_name_in_piece(std::string_view text, std::size_t begin, std::size_t end,
                            const CompiledDictionary& dictionary, const SpanCollector& spans,
                            Sink&& sink) {
  // Past `end`, enough folded text for the longest name that starts before it: a white-space
  // run folds to one byte, any other character to at least one.
  const std::size_t longest = dictionary.search().longest_needle();
  std::size_t reach = end;
  for (std::size_t folded = 1; folded < longest && reach < text.size(); ++folded) {
    if (!is_white_space_code_point(next_code_point(text, reach))) continue;
    while (reach < text.size()) {
      std::size_t next = reach;
      if (!is_white_space_code_point(next_code_point(text, next))) break;
      reach = next;
    }
  }
  const FoldedText folded = FoldedText::build(text, begin, reach);
  dictionary.search().for_each_occurrence(
      folded.folded(), [&](const DictionarySearch::Occurrence& occurrence) {
        std::size_t start = 0;
        std::size_t stop = 0;
        if (!folded.source_range(occurrence.start, occurrence.end, start, stop)) return;
        if (start >= end) return;  // the next piece's
        if (!folded.is_word_boundary(start, FoldedText::Side::Before) ||
            !folded.is_word_boundary(stop, FoldedText::Side::After)) {
          return;
        }
        const EntityKind kind = dictionary.kind(occurrence.needle);
        if (stop <= start || !spans.accepts(kind)) return;
        sink(DetectedSpan{start, stop, kDictionaryScore, kind}, folded, occurrence.end);
      });
}

}  // namespace

// The text is folded piece by piece: a whole long text's fold map may take several times its
// size. The names come by end rather than by entry: resolve_overlaps orders them all the same,
// since of two dictionary spans only those of one range tie on its keys, and those come in entry
// order here too (one needle's copies end at one node of the automaton, in entry order).
void add_dictionary_spans(std::string_view text, const CompiledDictionary& dictionary,
                          SpanCollector& spans, std::size_t piece_bytes, std::size_t batch_spans) {
  if (dictionary.empty() || text.empty()) return;
  const std::vector<std::size_t> bounds =
      dictionary_bounds(text, split_into_pieces(text, piece_bytes));
  DictionarySpanBuffer buffer(batch_spans);
  const std::size_t longest = dictionary.search().longest_needle();
  for (std::size_t piece = 0; piece + 1 < bounds.size(); ++piece) {
    for_each_name_in_piece(
        text, bounds[piece], bounds[piece + 1], dictionary, spans,
        [&](const DetectedSpan& span, const FoldedText& folded, std::size_t folded_end) {
          buffer.add(span);
          // Every name still to come in this piece ends at or after this one, so it starts at
          // most the longest name before; those of the next pieces start at its end or later.
          if (buffer.full()) {
            buffer.settle(source_offset(folded, folded_end - std::min(folded_end, longest)));
          }
        });
  }
  for (const DetectedSpan& span : buffer.finish()) {
    spans.add(span.start, span.end, span.score, span.kind);
  }
}

bool add_dictionary_piece_spans(std::string_view text, std::size_t begin, std::size_t end,
                                const CompiledDictionary& dictionary, SpanCollector& spans,
                                std::size_t most_spans) {
  if (dictionary.empty() || begin >= end) return true;
  const std::size_t before = spans.spans().size();
  bool within = true;
  for_each_name_in_piece(text, begin, end, dictionary, spans,
                         [&](const DetectedSpan& span, const FoldedText&, std::size_t) {
                           if (!within) return;
                           if (spans.spans().size() - before >= most_spans) {
                             within = false;
                             spans.spans().resize(before);
                             return;
                           }
                           spans.spans().push_back(span);
                         });
  return within;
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
