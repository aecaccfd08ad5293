#pragma once

#include <string_view>
#include <vector>

#include "masking/anchored_searches.h"
#include "masking/entity_kind.h"
#include "masking/regex_pattern.h"
#include "masking/span_collector.h"

namespace mirvak {

// One pattern source of the detector: its matches and how a match becomes spans.
// Each finds the same matches as the pattern's find_all, in one of three ways.
struct PatternPass {
  EntityKind kind;
  const RegexPattern* pattern;  // the pattern itself, piece by piece on a long text
  // Or tries at the starts it finds in each piece, picked by pick_tried_matches.
  TriedMatches (*try_starts)(std::string_view text, std::size_t begin, std::size_t end,
                             RegexScratch& scratch);
  // Or a search of its own over the whole text.
  std::vector<RegexMatch> (*search)(const RegexSubject& subject, RegexScratch& scratch);
  void (*add)(std::string_view text, const RegexMatch& match, SpanCollector& spans);
};

// The pattern sources of the kinds `enabled`, in the order in which their spans are added.
std::vector<PatternPass> pattern_passes(EntityKindSet enabled);

// The matches of one source over the whole subject.
std::vector<RegexMatch> find_pass_matches(const PatternPass& pass, const RegexSubject& subject);

}  // namespace mirvak
