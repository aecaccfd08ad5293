#include "masking/detector.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>

#include "masking/checksums.h"
#include "masking/dictionary_search.h"
#include "masking/folded_text.h"
#include "masking/turkish_fold.h"
#include "masking/unicode_text.h"

namespace mirvak {
namespace {

std::size_t character_count(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

struct StopWordTable {
  std::unordered_set<std::string> exact;
  // The words of more than four characters, which also stop every word they begin.
  std::unordered_set<std::string> prefixes;
  std::size_t longest_prefix_bytes = 0;

  StopWordTable() {
    for (std::string_view word : STOP_WORDS) {
      std::string key = fold_key(word);
      if (character_count(key) > 4) {
        longest_prefix_bytes = std::max(longest_prefix_bytes, key.size());
        prefixes.insert(key);
      }
      exact.insert(std::move(key));
    }
  }
};

// Everything the detector builds once per process and only reads afterwards.
struct Detector {
  StopWordTable stop_words;
  RegexPattern tckn{TCKN_PATTERN};
  RegexPattern iban{IBAN_PATTERN};
  RegexPattern vkn{VKN_PATTERN};
  RegexPattern email{EMAIL_PATTERN};
  RegexPattern phone{PHONE_PATTERN};
  RegexPattern esas{ESAS_PATTERN};
  RegexPattern year_range{YEAR_RANGE_PATTERN};
  RegexPattern company{COMPANY_PATTERN};
  RegexPattern address{ADDRESS_PATTERN};
  RegexPattern titled_person{TITLED_PERSON_PATTERN};
  RegexPattern person{PERSON_PATTERN};
};

const Detector& detector() {
  // Built on first use; a thread that needs it meanwhile waits for it.
  static const Detector instance;
  return instance;
}

bool is_email_local_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '%' || c == '+' || c == '-';
}

class SpanCollector {
 public:
  explicit SpanCollector(EntityKindSet enabled) : enabled_(enabled) {}

  void add(std::size_t start, std::size_t end, std::uint8_t score, EntityKind kind) {
    if (end > start && enabled_.contains(kind)) spans_.push_back({start, end, score, kind});
  }
  std::vector<DetectedSpan> take() { return std::move(spans_); }

 private:
  EntityKindSet enabled_;
  std::vector<DetectedSpan> spans_;
};

// The dictionary's names, in entry order and for each entry in order of start, as if each name
// were searched by itself with FoldedText::find_all, but in one pass over the folded text.
void add_dictionary_spans(std::string_view text, const std::vector<DictionaryEntry>& dictionary,
                          EntityKindSet enabled, SpanCollector& spans) {
  std::vector<std::string> needles;
  std::vector<EntityKind> kinds;
  needles.reserve(dictionary.size());
  for (const DictionaryEntry& entry : dictionary) {
    // A switched-off kind would be dropped after the search anyway.
    if (!enabled.contains(entry.kind)) continue;
    needles.push_back(fold_key(entry.value));
    kinds.push_back(entry.kind);
  }
  if (needles.empty()) return;
  const FoldedText folded = FoldedText::build(text);
  auto occurrences = DictionarySearch(needles).find_all(folded.folded());
  std::sort(occurrences.begin(), occurrences.end(), [](const auto& a, const auto& b) {
    return a.needle != b.needle ? a.needle < b.needle : a.start < b.start;
  });
  for (const auto& occurrence : occurrences) {
    std::size_t start = 0;
    std::size_t end = 0;
    if (!folded.source_range(occurrence.start, occurrence.end, start, end)) continue;
    if (!folded.is_word_boundary(start, FoldedText::Side::Before) ||
        !folded.is_word_boundary(end, FoldedText::Side::After)) {
      continue;
    }
    spans.add(start, end, kDictionaryScore, kinds[occurrence.needle]);
  }
}

// The runs of non-stop words of at least two words inside one person match.
void add_person_spans(std::string_view text, const RegexMatch& match, SpanCollector& spans) {
  std::size_t run_start = 0;
  std::size_t run_end = 0;
  std::size_t run_words = 0;
  const auto close_run = [&] {
    if (run_words >= 2) spans.add(run_start, run_end, kPersonScore, EntityKind::Kisi);
    run_words = 0;
  };
  std::size_t offset = match.start;
  while (offset < match.end) {
    // Skip white space, then take one word.
    std::size_t word_start = offset;
    if (is_white_space_code_point(next_code_point(text, offset))) continue;
    std::size_t word_end = offset;
    while (word_end < match.end) {
      std::size_t next = word_end;
      if (is_white_space_code_point(next_code_point(text, next))) break;
      word_end = next;
    }
    offset = word_end;
    if (is_stop_word(text.substr(word_start, word_end - word_start))) {
      close_run();
      continue;
    }
    if (run_words == 0) run_start = word_start;
    run_end = word_end;
    ++run_words;
  }
  close_run();
}

std::string_view piece(std::string_view text, const RegexMatch& match) {
  return text.substr(match.start, match.end - match.start);
}

}  // namespace

bool is_stop_word(std::string_view word) {
  const StopWordTable& table = detector().stop_words;
  const std::string key = fold_key(word);
  if (table.exact.contains(key)) return true;
  // Every prefix that ends on a character boundary and is short enough to be a stop word.
  const std::size_t limit = std::min(key.size(), table.longest_prefix_bytes);
  for (std::size_t length = 1; length <= limit; ++length) {
    if (length < key.size() && (static_cast<unsigned char>(key[length]) & 0xC0) == 0x80) continue;
    if (table.prefixes.contains(key.substr(0, length))) return true;
  }
  return false;
}

std::vector<RegexMatch> find_email_addresses(const RegexSubject& subject, RegexScratch& scratch) {
  // A match holds an "@" right after its first run of local-part characters, and the local part
  // cannot hold "@". So every start inside the run before an "@" succeeds or fails together with
  // the run's first character: one anchored try per "@" gives the engine's leftmost matches.
  std::vector<RegexMatch> matches;
  const std::string_view text = subject.text();
  const RegexPattern& email = detector().email;
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t at = text.find('@', position);
    if (at == std::string_view::npos) break;
    std::size_t start = at;
    while (start > position && is_email_local_character(text[start - 1])) --start;
    if (start < at) {
      if (auto match = email.find_at(text, start, /*anchored=*/true, scratch)) {
        matches.push_back(*match);
        position = match->end;
        continue;
      }
    }
    position = at + 1;
  }
  return matches;
}

std::vector<DetectedSpan> resolve_overlaps(std::vector<DetectedSpan> spans) {
  std::stable_sort(spans.begin(), spans.end(), [](const DetectedSpan& a, const DetectedSpan& b) {
    if (a.score != b.score) return a.score > b.score;
    const std::size_t a_length = a.end - a.start;
    const std::size_t b_length = b.end - b.start;
    if (a_length != b_length) return a_length > b_length;
    return a.start < b.start;
  });
  // Kept spans never overlap, so ordered by start they are also ordered by end, and a new span
  // can only meet the kept span that starts at or after it and the one just before.
  std::map<std::size_t, DetectedSpan> kept;
  for (const DetectedSpan& span : spans) {
    const auto after = kept.lower_bound(span.start);
    if (after != kept.end() && after->second.start < span.end) continue;
    if (after != kept.begin() && std::prev(after)->second.end > span.start) continue;
    kept.emplace_hint(after, span.start, span);
  }
  std::vector<DetectedSpan> result;
  result.reserve(kept.size());
  for (const auto& [start, span] : kept) result.push_back(span);
  return result;
}

std::vector<DetectedSpan> detect_entities(std::string_view original,
                                          const std::vector<DictionaryEntry>& dictionary,
                                          EntityKindSet enabled_kinds) {
  if (original.empty() || enabled_kinds.empty()) return {};
  const Detector& patterns = detector();
  const RegexSubject subject(original);
  const std::string_view text = subject.text();
  RegexScratch scratch;
  SpanCollector spans(enabled_kinds);

  if (!dictionary.empty()) add_dictionary_spans(text, dictionary, enabled_kinds, spans);

  if (enabled_kinds.contains(EntityKind::Tckn)) {
    for (const auto& match : patterns.tckn.find_all(subject, scratch)) {
      if (is_valid_tckn(piece(text, match))) {
        spans.add(match.start, match.end, kTcknScore, EntityKind::Tckn);
      }
    }
  }
  if (enabled_kinds.contains(EntityKind::Vkn)) {
    for (const auto& match : patterns.iban.find_all(subject, scratch)) {
      if (is_valid_iban(piece(text, match))) {
        spans.add(match.start, match.end, kIbanScore, EntityKind::Vkn);
      }
    }
    for (const auto& match : patterns.vkn.find_all(subject, scratch)) {
      if (is_valid_vkn(piece(text, match))) {
        spans.add(match.start, match.end, kVknScore, EntityKind::Vkn);
      }
    }
  }
  if (enabled_kinds.contains(EntityKind::Tel)) {
    for (const auto& match : find_email_addresses(subject, scratch)) {
      spans.add(match.start, match.end, kEmailScore, EntityKind::Tel);
    }
    for (const auto& match : patterns.phone.find_all(subject, scratch)) {
      spans.add(match.start, match.end, kPhoneScore, EntityKind::Tel);
    }
  }
  if (enabled_kinds.contains(EntityKind::Esas)) {
    for (const auto& match : patterns.esas.find_all(subject, scratch)) {
      // Two years with a slash between them are a range of years, not a case number.
      if (!patterns.year_range.find_at(piece(text, match), 0, /*anchored=*/true, scratch)) {
        spans.add(match.start, match.end, kEsasScore, EntityKind::Esas);
      }
    }
  }
  if (enabled_kinds.contains(EntityKind::Kurum)) {
    for (const auto& match : patterns.company.find_all(subject, scratch)) {
      spans.add(match.start, match.end, kCompanyScore, EntityKind::Kurum);
    }
  }
  if (enabled_kinds.contains(EntityKind::Adres)) {
    for (const auto& match : patterns.address.find_all(subject, scratch)) {
      spans.add(match.start, match.end, kAddressScore, EntityKind::Adres);
    }
  }
  if (enabled_kinds.contains(EntityKind::Kisi)) {
    for (const auto& match : patterns.titled_person.find_all(subject, scratch)) {
      if (match.group1) {
        spans.add(match.group1->first, match.group1->second, kTitledPersonScore, EntityKind::Kisi);
      }
    }
    for (const auto& match : patterns.person.find_all(subject, scratch)) {
      add_person_spans(text, match, spans);
    }
  }
  return resolve_overlaps(spans.take());
}

}  // namespace mirvak
