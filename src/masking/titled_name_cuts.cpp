#include "masking/titled_name_cuts.h"

#include <algorithm>
#include <numeric>
#include <set>

#include "base/utf8.h"
#include "masking/turkish_fold.h"
#include "masking/unicode_text.h"

namespace mirvak {
namespace {

bool is_titled(const DetectedSpan& span) {
  return span.score == kTitledPersonScore && span.kind == EntityKind::Kisi;
}

bool is_person(const DetectedSpan& span) {
  return span.score == kPersonScore && span.kind == EntityKind::Kisi;
}

// A title of the titled pattern as one word: written without its dot, the person rule takes it
// for a word of a name.
bool is_title_word(std::string_view word) {
  static const std::set<std::string, std::less<>> titles = {"sayın", "avukat", "av",
                                                            "dr",    "prof",   "doç"};
  return titles.contains(fold_key(word));
}

// Whether the title right before the name at `start` is written without its dot. The rules as
// written see no title there, so the names the person rule finds there are what they mask.
bool follows_dotless_title(std::string_view text, std::size_t start) {
  std::size_t end = start;
  while (end > 0) {
    std::size_t previous = end - 1;
    while (previous > 0 && is_utf8_continuation(text[previous])) --previous;
    std::size_t probe = previous;
    if (!is_white_space_code_point(next_code_point(text, probe))) break;
    end = previous;
  }
  const std::string_view before = text.substr(0, end);
  for (std::string_view title : {"Av", "Dr", "Prof", "Doç"}) {
    if (before.ends_with(title)) return true;
  }
  return false;
}

// The spans of `sorted` (by start, none overlapping another) that overlap [start, end).
template <typename Visit>
void for_each_overlapping(const std::vector<DetectedSpan>& sorted, std::size_t start,
                          std::size_t end, Visit&& visit) {
  auto it = std::partition_point(sorted.begin(), sorted.end(),
                                 [&](const DetectedSpan& s) { return s.end <= start; });
  for (; it != sorted.end() && it->start < end; ++it) visit(*it);
}

// The parts of `span` outside the spans of `cutters` that `cuts` picks, each from its first to
// its last word that `keeps` takes, added to `pieces`; `span` itself when none cuts it.
template <typename Cuts, typename Keeps>
void add_pieces(std::string_view text, const DetectedSpan& span,
                const std::vector<DetectedSpan>& cutters, Cuts&& cuts, Keeps&& keeps,
                std::vector<DetectedSpan>& pieces) {
  std::size_t from = span.start;
  bool cut = false;
  const auto add_piece = [&](std::size_t end) {
    auto words = words_between(text, from, end);
    auto first = words.begin();
    auto last = words.end();
    while (first != last && !keeps(*first)) ++first;
    while (last != first && !keeps(*(last - 1))) --last;
    if (first != last) pieces.push_back({first->first, (last - 1)->second, span.score, span.kind});
  };
  for_each_overlapping(cutters, span.start, span.end, [&](const DetectedSpan& other) {
    if (!cuts(other)) return;
    cut = true;
    if (other.start > from) add_piece(other.start);
    from = std::max(from, other.end);
  });
  if (!cut) {
    pieces.push_back(span);
  } else if (from < span.end) {
    add_piece(span.end);
  }
}

}  // namespace

void cut_titled_names(std::string_view text, std::vector<DetectedSpan>& spans) {
  if (std::none_of(spans.begin(), spans.end(), is_titled)) return;
  std::vector<std::size_t> order(spans.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return spans[a].start < spans[b].start; });
  std::vector<bool> replaced(spans.size(), false);
  std::vector<DetectedSpan> pieces;
  std::vector<DetectedSpan> others;
  std::vector<std::size_t> titled;
  std::vector<DetectedSpan> titled_pieces;
  std::vector<DetectedSpan> dotless_pieces;
  // Runs of spans that overlap one another, directly or through others: the overlap rule
  // settles each run by itself.
  for (std::size_t first = 0; first < order.size();) {
    std::size_t last = first;
    std::size_t end = spans[order[first]].end;
    while (last + 1 < order.size() && spans[order[last + 1]].start < end) {
      ++last;
      end = std::max(end, spans[order[last]].end);
    }
    const std::size_t run_first = first;
    first = last + 1;
    others.clear();
    titled.clear();
    for (std::size_t i = run_first; i <= last; ++i) {
      if (is_titled(spans[order[i]])) {
        titled.push_back(order[i]);
      } else {
        others.push_back(spans[order[i]]);
      }
    }
    if (titled.empty() || others.empty()) continue;
    // A titled name keeps its words outside the values the overlap rule keeps among the others
    // that cross its edges or outrank it. The names the person rule found are cut below.
    const std::vector<DetectedSpan> kept = resolve_overlaps(others);
    titled_pieces.clear();
    dotless_pieces.clear();
    for (const std::size_t index : titled) {
      const DetectedSpan& name = spans[index];
      replaced[index] = true;
      const std::size_t before = titled_pieces.size();
      add_pieces(
          text, name, kept,
          [&](const DetectedSpan& other) {
            const bool inside = other.start >= name.start && other.end <= name.end;
            return !is_person(other) && (other.score > name.score || !inside);
          },
          [](auto) { return true; }, titled_pieces);
      if (follows_dotless_title(text, name.start)) {
        dotless_pieces.insert(dotless_pieces.end(), titled_pieces.begin() + before,
                              titled_pieces.end());
      }
    }
    // After a title without its dot, a name the person rule found that reaches outside the titled
    // name keeps its words outside it, less the titles at its ends; inside it, it loses to it.
    // After a title as written, the titled name wins over such names as the rules say.
    for (std::size_t i = run_first; i <= last; ++i) {
      const DetectedSpan& name = spans[order[i]];
      if (!is_person(name)) continue;
      bool reaches_out = false;
      for_each_overlapping(dotless_pieces, name.start, name.end, [&](const DetectedSpan& piece) {
        reaches_out = reaches_out || name.start < piece.start || name.end > piece.end;
      });
      if (!reaches_out) continue;
      replaced[order[i]] = true;
      add_pieces(
          text, name, dotless_pieces, [](auto) { return true; },
          [&](std::pair<std::size_t, std::size_t> word) {
            return !is_title_word(text.substr(word.first, word.second - word.first));
          },
          pieces);
    }
    pieces.insert(pieces.end(), titled_pieces.begin(), titled_pieces.end());
  }
  if (std::none_of(replaced.begin(), replaced.end(), [](bool r) { return r; })) return;
  std::size_t kept_count = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (!replaced[i]) spans[kept_count++] = spans[i];
  }
  spans.resize(kept_count);
  spans.insert(spans.end(), pieces.begin(), pieces.end());
}

}  // namespace mirvak
