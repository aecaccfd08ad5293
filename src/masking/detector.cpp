/*
 * Finds the personal data in a text by gathering candidate spans from the dictionary and the
 * pattern passes, then settling their overlaps. Short texts are handled on the calling thread;
 * long ones go to collect_in_parallel when more than one processor is usable. Both paths finish
 * with the same two steps, cut_titled_names and then resolve_overlaps, so a change to one path
 * must be made to the other as well.
 */
#include "masking/detector.h"

#include "masking/dictionary_spans.h"
#include "masking/parallel_collection.h"
#include "masking/pattern_passes.h"
#include "masking/span_collector.h"
#include "masking/titled_name_cuts.h"
#include "platform/processor_count.h"

namespace mirvak {
namespace {

// Below this length a text is searched on the calling thread alone: starting threads would cost
// more than they save.
constexpr std::size_t kParallelTextBytes = 256 * 1024;
// Half the parallel threshold, so the shortest text that is split still makes about two pieces.
constexpr std::size_t kPieceBytes = 128 * 1024;

}  // namespace

std::vector<DetectedSpan> detect_entities(std::string_view text,
                                          const std::vector<DictionaryEntry>& dictionary,
                                          EntityKindSet enabled_kinds) {
  // The temporary shared_ptr lives until the whole return expression is done, so the reference
  // stays valid during the call.
  return detect_entities(text, *CompiledDictionary::build(dictionary, enabled_kinds),
                         enabled_kinds);
}

std::vector<DetectedSpan> detect_entities(std::string_view text,
                                          const CompiledDictionary& dictionary,
                                          EntityKindSet enabled_kinds) {
  // A text of exactly 262144 bytes already qualifies; one byte less stays on this thread.
  const std::size_t threads = text.size() >= kParallelTextBytes ? usable_processor_count() : 1;
  if (threads > 1) {
    return detect_entities_in_pieces(text, dictionary, enabled_kinds, kPieceBytes, threads);
  }
  if (text.empty() || enabled_kinds.empty()) return {};
  const RegexSubject subject(text);
  SpanCollector spans(enabled_kinds);
  // Spans may still overlap while they are gathered. The order of adding matters only for full
  // ties, since resolve_overlaps prefers the first added among spans of equal score, length and
  // start.
  add_dictionary_spans(subject.text(), dictionary, spans);
  for (const PatternPass& pass : pattern_passes(enabled_kinds)) {
    for (const RegexMatch& match : find_pass_matches(pass, subject)) {
      pass.add(subject.text(), match, spans);
    }
  }
  // Must come before resolve_overlaps, which drops a losing span whole: an uncut titled name at
  // [10, 30) with score 55 would vanish entirely beside a dictionary name at [20, 35) with score
  // 100.
  cut_titled_names(subject.text(), spans.spans());
  return resolve_overlaps(std::move(spans.spans()));
}

std::vector<DetectedSpan> detect_entities_in_pieces(std::string_view text,
                                                    const std::vector<DictionaryEntry>& dictionary,
                                                    EntityKindSet enabled_kinds,
                                                    std::size_t piece_bytes, std::size_t threads) {
  return detect_entities_in_pieces(text, *CompiledDictionary::build(dictionary, enabled_kinds),
                                   enabled_kinds, piece_bytes, threads);
}

std::vector<DetectedSpan> detect_entities_in_pieces(std::string_view text,
                                                    const CompiledDictionary& dictionary,
                                                    EntityKindSet enabled_kinds,
                                                    std::size_t piece_bytes, std::size_t threads) {
  if (text.empty() || enabled_kinds.empty()) return {};
  const RegexSubject subject(text);
  std::vector<DetectedSpan> spans = collect_in_parallel(
      subject, dictionary, pattern_passes(enabled_kinds), enabled_kinds, piece_bytes, threads);
  cut_titled_names(subject.text(), spans);
  return resolve_overlaps(std::move(spans));
}

}  // namespace mirvak
