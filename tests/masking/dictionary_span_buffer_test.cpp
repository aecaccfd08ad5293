/*
 * Checks that settling dictionary matches in batches, while they are still being found, gives the
 * same spans as handing the whole list to resolve_overlaps at once. The first test feeds
 * DictionarySpanBuffer random spans directly: add, then settle with a frontier whenever full, then
 * finish for the remainder. The second runs the real search over texts picked for their overlaps
 * and compares it with slow reference functions that search one name at a time. The references
 * collect dictionary spans first, then pattern spans, then cut titled names, and resolve overlaps
 * last. Results taken from the buffer or a collector are put in start order before comparing.
 */
#include "masking/dictionary_span_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "masking/compiled_dictionary.h"
#include "masking/dictionary_spans.h"
#include "masking/folded_text.h"
#include "masking/pattern_passes.h"
#include "masking/regex_pattern.h"
#include "masking/span_collector.h"
#include "masking/titled_name_cuts.h"
#include "masking/turkish_fold.h"

namespace mirvak {
namespace {

std::vector<DetectedSpan> by_start(std::vector<DetectedSpan> spans) {
  std::stable_sort(spans.begin(), spans.end(),
                   [](const DetectedSpan& a, const DetectedSpan& b) { return a.start < b.start; });
  return spans;
}

TEST(DictionarySpanBuffer, KeepsWhatTheOverlapRuleKeepsOfAllSpans) {
  // Random spans, crowded and nested, of two scores and two kinds (ties of one range go to the
  // first added), given by end as the search finds them; the frontier is the least start still
  // to come, or less. Small batches settle after nearly every span.
  std::mt19937 random(7321);
  // Sums the spans missing from the results over all rounds, whether settle or finish dropped
  // them. It is checked at the end so that the test cannot pass on input where nothing overlapped.
  std::size_t dropped_early = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<DetectedSpan> all;
    const std::size_t count = 1 + random() % 40;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t start = random() % 60;
      // About one span in four may be up to 30 long and the others stay within 8, so long spans
      // often enclose or cross several short ones in a range of 60 starts.
      const std::size_t length = 1 + random() % (random() % 4 == 0 ? 30 : 8);
      all.push_back({start, start + length, static_cast<std::uint8_t>(random() % 5 == 0 ? 90 : 100),
                     random() % 2 == 0 ? EntityKind::Kisi : EntityKind::Kurum});
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const DetectedSpan& a, const DetectedSpan& b) { return a.end < b.end; });
    // Entry i holds the least start among spans i and later. For starts 5, 2, 7 in end order it
    // becomes 2, 2, 7, 1000. The closing 1000 lies beyond every possible end (at most 89), so
    // after the last span nothing is held back for a later one.
    std::vector<std::size_t> least_start_after(all.size() + 1, 1000);
    for (std::size_t i = all.size(); i-- > 0;) {
      least_start_after[i] = std::min(least_start_after[i + 1], all[i].start);
    }
    const std::size_t batch = 1 + random() % 5;
    // In about a third of the rounds the frontier is lowered by 0 to 9, because settle must also
    // give the right result when told a bound lower than the true least start.
    const std::size_t slack = random() % 3 == 0 ? random() % 10 : 0;
    DictionarySpanBuffer buffer(batch);
    for (std::size_t i = 0; i < all.size(); ++i) {
      buffer.add(all[i]);
      if (buffer.full()) {
        const std::size_t frontier = least_start_after[i + 1];
        // Entry i + 1 leaves out the span just added and covers only those still to come. Taking
        // the smaller of the two keeps the unsigned subtraction from wrapping: frontier 3 with
        // slack 7 gives 0.
        buffer.settle(frontier - std::min(frontier, slack));
      }
    }
    const auto kept = by_start(buffer.finish());
    const auto expected = resolve_overlaps(all);
    ASSERT_EQ(kept, expected) << "round " << round;
    dropped_early += all.size() - kept.size();
  }
  EXPECT_GT(dropped_early, 0u);
}

// Every name searched by itself, as the detector once did, then every pattern: the spans the
// overlap rule was given before the dictionary's were settled as they were found.
std::vector<DetectedSpan> dictionary_reference(std::string_view text,
                                               const std::vector<DictionaryEntry>& dictionary,
                                               EntityKindSet kinds) {
  std::vector<DetectedSpan> spans;
  const auto folded = FoldedText::build(text);
  for (const auto& entry : dictionary) {
    if (!kinds.contains(entry.kind)) continue;
    // Name and text are both folded before the search, and the ranges found go into the spans
    // unchanged. Spans follow dictionary order, which matters when two entries match one range,
    // since the first added wins the tie.
    for (auto [start, end] : folded.find_all(fold_key(entry.value))) {
      spans.push_back({start, end, kDictionaryScore, entry.kind});
    }
  }
  return spans;
}

std::vector<DetectedSpan> full_reference(std::string_view text,
                                         const std::vector<DictionaryEntry>& dictionary,
                                         EntityKindSet kinds) {
  SpanCollector collector(kinds);
  // The dictionary's spans must be in place before the patterns add theirs, because order of
  // adding decides ties of one range.
  collector.spans() = dictionary_reference(text, dictionary, kinds);
  const RegexSubject subject(text);
  for (const PatternPass& pass : pattern_passes(kinds)) {
    for (const RegexMatch& match : find_pass_matches(pass, subject)) {
      pass.add(subject.text(), match, collector);
    }
  }
  // Cutting changes span bounds in place, so it has to come before overlaps are resolved;
  // afterwards a span could already have been dropped because of a range that the cut would have
  // shortened.
  cut_titled_names(text, collector.spans());
  return resolve_overlaps(std::move(collector.spans()));
}

// Builds names that are prefixes of one another: "ali" with count 3 gives "ali", "ali ali" and
// "ali ali ali". On a text repeating the word, many matches share a start or lie inside others.
std::vector<DictionaryEntry> nested_names(const std::string& word, std::size_t count) {
  std::vector<DictionaryEntry> names;
  std::string name = word;
  for (std::size_t i = 0; i < count; ++i, name += " " + word) {
    names.push_back({name, EntityKind::Kisi});
  }
  return names;
}

TEST(DictionarySpans, SettledAsFoundGiveTheSpansOfTheWholeOverlapRule) {
  std::string nested_text;
  std::mt19937 random(99);
  static const std::vector<std::string> words = {"ali", "ALİ", "Ali", "alı"};
  // The separators differ in byte length, U+3000 taking three bytes in UTF-8 and a space one, so
  // the end of a match cannot be worked out from the length of the name.
  static const std::vector<std::string> blanks = {" ", "  ", "\u3000", "\n", " \t "};
  for (int i = 0; i < 400; ++i) {
    nested_text += words[random() % words.size()];
    nested_text += blanks[random() % blanks.size()];
  }
  // Only the shortest and the longest name are kept: "ali" and sixty repeats of it, 239 bytes
  // long. The longest is far wider than the small pieces used below, so a match has to be followed
  // across many of them.
  std::vector<DictionaryEntry> long_name = nested_names("ali", 1);
  long_name.push_back({nested_names("ali", 60).back().value, EntityKind::Kurum});
  std::string long_text;
  for (int i = 0; i < 200; ++i) long_text += "ali ";

  struct Case {
    const char* label;
    std::vector<DictionaryEntry> dictionary;
    std::string text;
    EntityKindSet kinds;
  };
  const EntityKindSet all = EntityKindSet::all();
  EntityKindSet without_addresses = all;
  without_addresses.erase(EntityKind::Adres);
  // Several rows are chains in which one span's fate hangs on another's. In "x a b c d y" the
  // names cover 2 to 7, 6 to 9 and 8 to 9: the last lies inside the second, which itself overlaps
  // the first, so dropping the last too soon would lose it wrongly.
  const std::vector<Case> cases = {
      {"nested names, folded letters and white space", nested_names("ali", 12), nested_text, all},
      {"a name up to the longest one", long_name, long_text, all},
      {"a name inside a longer one that a still longer one drops",
       {{"a b c", EntityKind::Kisi}, {"c d", EntityKind::Kisi}, {"d", EntityKind::Kisi}},
       "x a b c d y",
       all},
      {"a shorter name from the same start as a dropped longer one",
       {{"a b", EntityKind::Kisi}, {"a", EntityKind::Kisi}, {"b c d", EntityKind::Kisi}},
       "a b c d",
       all},
      {"equal names overlapping in a row",
       {{"ali ali", EntityKind::Kisi}},
       "ali ali ali ali ali",
       all},
      {"one range of two kinds",
       {{"Ali Kaya", EntityKind::Kurum},
        {"ali kaya", EntityKind::Kisi},
        {"kaya", EntityKind::Adres}},
       "Sayın Ali Kaya ve Ali Kaya Kaya",
       all},
      {"names next to identity numbers and titles",
       {{"Ali", EntityKind::Kisi},
        {"Ali 12345678950", EntityKind::Kisi},
        {"Av. Ali", EntityKind::Kurum},
        {"Veli", EntityKind::Kisi}},
       "Av. Ali 12345678950 ile Prof. Dr. Ali Veli, 12345678950 Ali ve Sayın Veli Kaya",
       all},
      {"a name of a kind turned off overlapping one turned on",
       {{"ali veli", EntityKind::Adres}, {"veli can", EntityKind::Kisi}, {"ali", EntityKind::Kisi}},
       "ali veli can ali veli",
       without_addresses},
      {"names across runs of white space",
       {{"ali veli", EntityKind::Kisi}, {"veli ali", EntityKind::Kisi}},
       "ali \n\u3000 veli ali\tveli ali",
       all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto expected_names =
        resolve_overlaps(dictionary_reference(c.text, c.dictionary, c.kinds));
    // Compiled for every kind: the spans of the kinds turned off must not drop any.
    const auto compiled = CompiledDictionary::build(c.dictionary, EntityKindSet::all());
    // Piece and batch sizes may change how the work is divided but never the result, so the nine
    // combinations share one expected list. Size 1 forces the most boundaries, and the constants
    // are the defaults of the real code.
    for (std::size_t piece : {std::size_t{1}, std::size_t{5}, kDictionaryPieceBytes}) {
      for (std::size_t batch :
           {std::size_t{1}, std::size_t{3}, DictionarySpanBuffer::kBatchSpans}) {
        // A fresh collector for each combination, since spans left from an earlier one would be
        // counted again.
        SpanCollector collector(c.kinds);
        add_dictionary_spans(c.text, *compiled, collector, piece, batch);
        EXPECT_EQ(by_start(collector.spans()), expected_names) << piece << " " << batch;
      }
    }
    const auto expected = full_reference(c.text, c.dictionary, c.kinds);
    // From here patterns and title cuts take part as well. The entry list and the compiled
    // dictionary must lead to the same spans, in the same order, as no sorting is done here.
    EXPECT_EQ(detect_entities(c.text, c.dictionary, c.kinds), expected);
    EXPECT_EQ(detect_entities(c.text, *compiled, c.kinds), expected);
    // Small pieces hold few names each and are searched on their own; large ones with nested
    // names hold many, and the names are searched in one pass.
    for (std::size_t piece_bytes : {7, 1000}) {
      EXPECT_EQ(detect_entities_in_pieces(c.text, c.dictionary, c.kinds, piece_bytes, 3), expected)
          << piece_bytes;
    }
  }
}

}  // namespace
}  // namespace mirvak
