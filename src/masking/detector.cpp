#include "masking/detector.h"

#include <algorithm>
#include <array>
#include <optional>
#include <queue>
#include <string>
#include <unordered_set>

#include "base/utf8.h"
#include "masking/checksums.h"
#include "masking/compiled_dictionary.h"
#include "masking/folded_text.h"
#include "masking/piecewise_search.h"
#include "masking/turkish_fold.h"
#include "masking/unicode_text.h"
#include "platform/parallel_tasks.h"
#include "platform/processor_count.h"

namespace mirvak {
namespace {

// Looked up by string_view, so that a word's prefixes need no copies.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

struct StopWordTable {
  TextSet exact;
  // The words of more than four characters, which also stop every word they begin.
  TextSet prefixes;
  // The byte lengths of those words: only prefixes of these lengths need looking up.
  std::vector<std::size_t> prefix_lengths;

  StopWordTable() {
    for (std::string_view word : STOP_WORDS) {
      std::string key = fold_key(word);
      if (character_count(key) > 4) {
        if (std::find(prefix_lengths.begin(), prefix_lengths.end(), key.size()) ==
            prefix_lengths.end()) {
          prefix_lengths.push_back(key.size());
        }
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

// The first place in [from, end) where a street word of ADDRESS_PATTERN may begin (its first
// three bytes), or npos.
std::size_t next_street_word(std::string_view text, std::size_t from, std::size_t end) {
  for (std::size_t i = from; i < end && i + 3 <= text.size(); ++i) {
    const char c = text[i];
    if (c != 'M' && c != 'C' && c != 'S' && c != 'B') continue;
    const std::string_view three = text.substr(i, 3);
    if (three == "Mah" || three == "Cad" || three == "Sok" || three == "Bul" || three == "Blv") {
      return i;
    }
  }
  return std::string_view::npos;
}

// The first place in [from, end) where a legal form of COMPANY_PATTERN may begin ("A.", "Ltd",
// "Limited", "Anonim"), or npos.
std::size_t next_legal_form(std::string_view text, std::size_t from, std::size_t end) {
  for (std::size_t i = from; i < end && i + 2 <= text.size(); ++i) {
    const char c = text[i];
    if (c != 'A' && c != 'L') continue;
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("A.") || rest.starts_with("Ltd") || rest.starts_with("Limited") ||
        rest.starts_with("Anonim")) {
      return i;
    }
  }
  return std::string_view::npos;
}

// [A-ZÇĞİÖŞÜ] of COMPANY_PATTERN.
bool is_company_capital(std::int32_t code_point) {
  return (code_point >= 'A' && code_point <= 'Z') || code_point == 0x00C7 || code_point == 0x011E ||
         code_point == 0x0130 || code_point == 0x00D6 || code_point == 0x015E ||
         code_point == 0x00DC;
}

// The matches of anchored tries of a pattern, in order of start. A failed try is not kept: it
// changes nothing a search finds, and a dense text would keep one per word.
using TriedMatches = std::vector<RegexMatch>;

// Sorts by start; the tries usually come in that order already.
void order_by_start(TriedMatches& tried) {
  const auto by_start = [](const RegexMatch& a, const RegexMatch& b) { return a.start < b.start; };
  if (!std::is_sorted(tried.begin(), tried.end(), by_start)) {
    std::sort(tried.begin(), tried.end(), by_start);
  }
}

// The matches a search from the start of the text finds, given the matches of tries at every
// start where a match can begin, in lists each ordered by start (one start may be tried in
// several lists, with the same match): the first match from where the search goes on, again and
// again. Each list is released once it is read.
std::vector<RegexMatch> pick_tried_matches(std::vector<TriedMatches>& lists) {
  // The next match of each list, least start on top.
  using Head = std::pair<std::size_t, std::size_t>;  // start, list
  std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
  std::vector<std::size_t> next(lists.size(), 0);
  std::size_t total = 0;
  for (std::size_t list = 0; list < lists.size(); ++list) {
    total += lists[list].size();
    if (!lists[list].empty()) heads.emplace(lists[list][0].start, list);
  }
  std::vector<RegexMatch> matches;
  matches.reserve(std::min<std::size_t>(total, 1024));
  std::size_t resume = 0;
  while (!heads.empty()) {
    const std::size_t list = heads.top().second;
    heads.pop();
    const RegexMatch& match = lists[list][next[list]];
    if (match.start >= resume) {
      matches.push_back(match);
      resume = match.end;
    }
    if (++next[list] < lists[list].size()) {
      heads.emplace(lists[list][next[list]].start, list);
    } else {
      lists[list] = {};
    }
  }
  return matches;
}

std::vector<RegexMatch> pick_tried_matches(TriedMatches tried) {
  std::vector<TriedMatches> lists;
  lists.push_back(std::move(tried));
  return pick_tried_matches(lists);
}

// ADDRESS_PATTERN tried before every street word in [begin, end). A match is a run of letters, a
// run of white space and a street word, and the street word fixes its start: the letter run
// must end where white space begins and the white space where the street word begins, and `\b`
// admits only the run's first letter. The walks back from two street words never cross, so the
// text is looked at a bounded number of times.
TriedMatches try_address_starts(std::string_view text, std::size_t begin, std::size_t end,
                                RegexScratch& scratch) {
  TriedMatches tried;
  const RegexPattern& address = detector().address;
  for (std::size_t word = next_street_word(text, begin, end); word != std::string_view::npos;
       word = next_street_word(text, word + 1, end)) {
    std::size_t space_start = word;
    while (space_start > 0) {
      std::size_t before = space_start;
      if (!is_white_space_code_point(previous_code_point(text, before))) break;
      space_start = before;
    }
    if (space_start == word) continue;
    std::size_t start = space_start;
    while (start > 0) {
      std::size_t before = start;
      if (!is_letter_code_point(previous_code_point(text, before))) break;
      start = before;
    }
    if (start == space_start) continue;
    if (auto match = address.find_at(text, start, /*anchored=*/true, scratch)) {
      tried.push_back(*match);
    }
  }
  order_by_start(tried);
  return tried;
}

// COMPANY_PATTERN tried at the words before every legal form in [begin, end). A match is one to
// five capitalised words, each a capital and a maximal run of upper- and lower-case letters
// followed by white space, and then a legal form that begins with "A.", "Ltd", "Limited" or
// "Anonim"; so every start of a match is the start of one of the five words before a legal form.
// The walk back from a legal form stops at the words an earlier one reached: a chain of words
// that leads past an earlier legal form leads to it too.
TriedMatches try_company_starts(std::string_view text, std::size_t begin, std::size_t end,
                                RegexScratch& scratch) {
  TriedMatches tried;
  const RegexPattern& company = detector().company;
  std::size_t reached = 0;  // one past the last start tried
  for (std::size_t form = next_legal_form(text, begin, end); form != std::string_view::npos;
       form = next_legal_form(text, form + 1, end)) {
    std::array<std::size_t, 5> starts{};
    std::size_t count = 0;
    std::size_t word_end = form;
    while (count < starts.size()) {
      std::size_t space_start = word_end;
      while (space_start > reached) {
        std::size_t before = space_start;
        if (!is_white_space_code_point(previous_code_point(text, before))) break;
        space_start = before;
      }
      if (space_start == word_end) break;
      std::size_t word_start = space_start;
      while (word_start > reached) {
        std::size_t before = word_start;
        if (!is_cased_letter_code_point(previous_code_point(text, before))) break;
        word_start = before;
      }
      if (word_start == space_start) break;
      std::size_t after_capital = word_start;
      if (!is_company_capital(next_code_point(text, after_capital))) break;
      starts[count++] = word_start;
      word_end = word_start;
    }
    if (count == 0) continue;
    reached = starts[0] + 1;
    for (std::size_t i = count; i-- > 0;) {
      if (auto match = company.find_at(text, starts[i], /*anchored=*/true, scratch)) {
        tried.push_back(*match);
      }
    }
  }
  order_by_start(tried);
  return tried;
}

class SpanCollector {
 public:
  explicit SpanCollector(EntityKindSet enabled) : enabled_(enabled) {}

  void add(std::size_t start, std::size_t end, std::uint8_t score, EntityKind kind) {
    if (end > start && enabled_.contains(kind)) spans_.push_back({start, end, score, kind});
  }
  std::vector<DetectedSpan>& spans() { return spans_; }

 private:
  EntityKindSet enabled_;
  std::vector<DetectedSpan> spans_;
};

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

// The pattern sources in the order in which their spans are added.
std::vector<PatternPass> pattern_passes(EntityKindSet enabled) {
  const Detector& d = detector();
  const std::vector<PatternPass> all = {
      {EntityKind::Tckn, &d.tckn, nullptr, nullptr,
       [](std::string_view text, const RegexMatch& m, SpanCollector& spans) {
         if (is_valid_tckn(piece(text, m))) spans.add(m.start, m.end, kTcknScore, EntityKind::Tckn);
       }},
      {EntityKind::Vkn, &d.iban, nullptr, nullptr,
       [](std::string_view text, const RegexMatch& m, SpanCollector& spans) {
         if (is_valid_iban(piece(text, m))) spans.add(m.start, m.end, kIbanScore, EntityKind::Vkn);
       }},
      {EntityKind::Vkn, &d.vkn, nullptr, nullptr,
       [](std::string_view text, const RegexMatch& m, SpanCollector& spans) {
         if (is_valid_vkn(piece(text, m))) spans.add(m.start, m.end, kVknScore, EntityKind::Vkn);
       }},
      {EntityKind::Tel, nullptr, nullptr, find_email_addresses,
       [](std::string_view, const RegexMatch& m, SpanCollector& spans) {
         spans.add(m.start, m.end, kEmailScore, EntityKind::Tel);
       }},
      {EntityKind::Tel, &d.phone, nullptr, nullptr,
       [](std::string_view, const RegexMatch& m, SpanCollector& spans) {
         spans.add(m.start, m.end, kPhoneScore, EntityKind::Tel);
       }},
      {EntityKind::Esas, &d.esas, nullptr, nullptr,
       [](std::string_view text, const RegexMatch& m, SpanCollector& spans) {
         // Two years with a slash between them are a range of years, not a case number.
         if (!detector().year_range.find_at(piece(text, m), 0, /*anchored=*/true,
                                            RegexScratch::for_this_thread())) {
           spans.add(m.start, m.end, kEsasScore, EntityKind::Esas);
         }
       }},
      {EntityKind::Kurum, nullptr, try_company_starts, nullptr,
       [](std::string_view, const RegexMatch& m, SpanCollector& spans) {
         spans.add(m.start, m.end, kCompanyScore, EntityKind::Kurum);
       }},
      {EntityKind::Adres, nullptr, try_address_starts, nullptr,
       [](std::string_view, const RegexMatch& m, SpanCollector& spans) {
         spans.add(m.start, m.end, kAddressScore, EntityKind::Adres);
       }},
      {EntityKind::Kisi, &d.titled_person, nullptr, nullptr,
       [](std::string_view, const RegexMatch& m, SpanCollector& spans) {
         if (m.group1) {
           spans.add(m.group1->first, m.group1->second, kTitledPersonScore, EntityKind::Kisi);
         }
       }},
      {EntityKind::Kisi, &d.person, nullptr, nullptr, add_person_spans},
  };
  std::vector<PatternPass> passes;
  for (const PatternPass& pass : all) {
    if (enabled.contains(pass.kind)) passes.push_back(pass);
  }
  return passes;
}

std::vector<RegexMatch> find_pass_matches(const PatternPass& pass, const RegexSubject& subject) {
  RegexScratch& scratch = RegexScratch::for_this_thread();
  if (pass.pattern != nullptr) return pass.pattern->find_all(subject, scratch);
  if (pass.try_starts != nullptr) {
    return pick_tried_matches(pass.try_starts(subject.text(), 0, subject.text().size(), scratch));
  }
  return pass.search(subject, scratch);
}

// Below this length a text is searched on the calling thread alone: starting threads would cost
// more than they save.
constexpr std::size_t kParallelTextBytes = 256 * 1024;
constexpr std::size_t kPieceBytes = 128 * 1024;

// The candidates of every source in the order of the sources, searched on up to `threads`
// threads: the dictionary and each pattern over each piece of the text, the e-mail search over
// the whole, then each source's pieces joined and turned into spans.
std::vector<DetectedSpan> collect_in_parallel(const RegexSubject& subject,
                                              const CompiledDictionary& dictionary,
                                              const std::vector<PatternPass>& passes,
                                              EntityKindSet enabled, std::size_t piece_bytes,
                                              std::size_t threads) {
  const std::string_view text = subject.text();
  const std::vector<std::size_t> bounds = split_into_pieces(text, piece_bytes);
  const std::size_t piece_count = bounds.size() - 1;
  const auto whole = [&](std::size_t p) { return passes[p].search != nullptr; };
  std::vector<std::vector<std::vector<RegexMatch>>> found(passes.size());
  std::vector<std::vector<TriedMatches>> tried(passes.size());
  for (std::size_t p = 0; p < passes.size(); ++p) {
    found[p].resize(whole(p) ? 1 : passes[p].pattern != nullptr ? piece_count : 0);
    tried[p].resize(passes[p].try_starts != nullptr ? piece_count : 0);
  }
  const std::vector<std::size_t> name_bounds =
      dictionary.empty() ? std::vector<std::size_t>{} : dictionary_bounds(text, bounds);
  std::vector<SpanCollector> dictionary_spans(name_bounds.empty() ? 0 : name_bounds.size() - 1,
                                              SpanCollector(enabled));
  // The searches of the whole text first, being the longest tasks; then the pieces.
  struct Task {
    std::size_t pass;  // kDictionaryTask for the dictionary
    std::size_t piece;
  };
  constexpr std::size_t kDictionaryTask = static_cast<std::size_t>(-1);
  std::vector<Task> tasks;
  for (std::size_t p = 0; p < passes.size(); ++p) {
    if (whole(p)) tasks.push_back({p, 0});
  }
  for (std::size_t piece_index = 0; piece_index < piece_count; ++piece_index) {
    if (piece_index < dictionary_spans.size()) tasks.push_back({kDictionaryTask, piece_index});
    for (std::size_t p = 0; p < passes.size(); ++p) {
      if (!whole(p)) tasks.push_back({p, piece_index});
    }
  }
  run_tasks_in_parallel(tasks.size(), threads, [&](std::size_t index) {
    const Task task = tasks[index];
    if (task.pass == kDictionaryTask) {
      add_dictionary_spans(text, name_bounds[task.piece], name_bounds[task.piece + 1], dictionary,
                           dictionary_spans[task.piece]);
    } else if (whole(task.pass)) {
      found[task.pass][0] = find_pass_matches(passes[task.pass], subject);
    } else if (passes[task.pass].try_starts != nullptr) {
      tried[task.pass][task.piece] = passes[task.pass].try_starts(
          text, bounds[task.piece], bounds[task.piece + 1], RegexScratch::for_this_thread());
    } else {
      found[task.pass][task.piece] =
          find_in_piece(*passes[task.pass].pattern, text, bounds[task.piece],
                        bounds[task.piece + 1], RegexScratch::for_this_thread());
    }
  });

  std::vector<std::vector<RegexMatch>> matches(passes.size());
  run_tasks_in_parallel(passes.size(), threads, [&](std::size_t p) {
    const PatternPass& pass = passes[p];
    if (whole(p)) {
      matches[p] = std::move(found[p][0]);
    } else if (pass.try_starts != nullptr) {
      matches[p] = pick_tried_matches(tried[p]);
      tried[p].clear();
    } else {
      matches[p] =
          join_pieces(*pass.pattern, text, bounds, found[p], RegexScratch::for_this_thread());
    }
    found[p].clear();
  });

  // Matches into spans, in slices: the stop words of the person matches take a while.
  constexpr std::size_t kSliceMatches = 4096;
  struct Slice {
    std::size_t pass;
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Slice> slices;
  for (std::size_t p = 0; p < passes.size(); ++p) {
    for (std::size_t begin = 0; begin < matches[p].size(); begin += kSliceMatches) {
      slices.push_back({p, begin, std::min(begin + kSliceMatches, matches[p].size())});
    }
  }
  std::vector<SpanCollector> pass_spans(slices.size(), SpanCollector(enabled));
  run_tasks_in_parallel(slices.size(), threads, [&](std::size_t index) {
    const Slice& slice = slices[index];
    for (std::size_t i = slice.begin; i < slice.end; ++i) {
      passes[slice.pass].add(text, matches[slice.pass][i], pass_spans[index]);
    }
  });
  matches.clear();

  std::size_t total = 0;
  for (SpanCollector& collected : dictionary_spans) total += collected.spans().size();
  for (SpanCollector& collected : pass_spans) total += collected.spans().size();
  std::vector<DetectedSpan> spans;
  spans.reserve(total);
  for (SpanCollector& collected : dictionary_spans) {
    spans.insert(spans.end(), collected.spans().begin(), collected.spans().end());
    collected.spans() = {};
  }
  for (SpanCollector& collected : pass_spans) {
    spans.insert(spans.end(), collected.spans().begin(), collected.spans().end());
    collected.spans() = {};
  }
  return spans;
}

}  // namespace

bool is_stop_word(std::string_view word) {
  const StopWordTable& table = detector().stop_words;
  const std::string key = fold_key(word);
  if (table.exact.contains(key)) return true;
  // Every prefix as long as a stop word of more than four characters that ends on a character
  // boundary.
  for (const std::size_t length : table.prefix_lengths) {
    if (length >= key.size()) continue;  // the whole key was looked up above
    if ((static_cast<unsigned char>(key[length]) & 0xC0) == 0x80) continue;
    if (table.prefixes.contains(std::string_view(key).substr(0, length))) return true;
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

std::vector<RegexMatch> find_addresses(const RegexSubject& subject, RegexScratch& scratch) {
  return pick_tried_matches(try_address_starts(subject.text(), 0, subject.text().size(), scratch));
}

std::vector<RegexMatch> find_companies(const RegexSubject& subject, RegexScratch& scratch) {
  return pick_tried_matches(try_company_starts(subject.text(), 0, subject.text().size(), scratch));
}

std::vector<DetectedSpan> resolve_overlaps(std::vector<DetectedSpan> spans) {
  std::stable_sort(spans.begin(), spans.end(), [](const DetectedSpan& a, const DetectedSpan& b) {
    if (a.score != b.score) return a.score > b.score;
    const std::size_t a_length = a.end - a.start;
    const std::size_t b_length = b.end - b.start;
    if (a_length != b_length) return a_length > b_length;
    return a.start < b.start;
  });
  // Two spans overlap exactly when they share a byte: one bit per byte of the text marks the
  // bytes of the spans kept so far.
  std::size_t limit = 0;
  for (const DetectedSpan& span : spans) limit = std::max(limit, span.end);
  std::vector<std::uint64_t> taken((limit + 63) / 64, 0);
  const auto for_each_word = [&](std::size_t start, std::size_t end, auto&& visit) {
    // visit(word index, mask of the range's bits in that word); false stops the walk.
    for (std::size_t bit = start; bit < end;) {
      const std::size_t word = bit / 64;
      const std::size_t stop = std::min(end, (word + 1) * 64);
      const std::size_t count = stop - bit;
      const std::uint64_t mask =
          (count == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << count) - 1)) << (bit % 64);
      if (!visit(word, mask)) return false;
      bit = stop;
    }
    return true;
  };
  // The kept spans move to the front in place: a second vector would double the memory.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const DetectedSpan span = spans[i];
    const bool free = for_each_word(
        span.start, span.end,
        [&](std::size_t word, std::uint64_t mask) { return (taken[word] & mask) == 0; });
    if (!free) continue;
    for_each_word(span.start, span.end, [&](std::size_t word, std::uint64_t mask) {
      taken[word] |= mask;
      return true;
    });
    spans[kept++] = span;
  }
  spans.resize(kept);
  std::sort(spans.begin(), spans.end(),
            [](const DetectedSpan& a, const DetectedSpan& b) { return a.start < b.start; });
  return spans;
}

std::vector<DetectedSpan> detect_entities(std::string_view text,
                                          const std::vector<DictionaryEntry>& dictionary,
                                          EntityKindSet enabled_kinds) {
  return detect_entities(text, *CompiledDictionary::build(dictionary, enabled_kinds),
                         enabled_kinds);
}

std::vector<DetectedSpan> detect_entities(std::string_view text,
                                          const CompiledDictionary& dictionary,
                                          EntityKindSet enabled_kinds) {
  const std::size_t threads = text.size() >= kParallelTextBytes ? usable_processor_count() : 1;
  if (threads > 1) {
    return detect_entities_in_pieces(text, dictionary, enabled_kinds, kPieceBytes, threads);
  }
  if (text.empty() || enabled_kinds.empty()) return {};
  const RegexSubject subject(text);
  SpanCollector spans(enabled_kinds);
  add_dictionary_spans(subject.text(), 0, text.size(), dictionary, spans);
  for (const PatternPass& pass : pattern_passes(enabled_kinds)) {
    for (const RegexMatch& match : find_pass_matches(pass, subject)) {
      pass.add(subject.text(), match, spans);
    }
  }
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
  return resolve_overlaps(collect_in_parallel(subject, dictionary, pattern_passes(enabled_kinds),
                                              enabled_kinds, piece_bytes, threads));
}

}  // namespace mirvak
