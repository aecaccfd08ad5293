#include "masking/piecewise_search.h"

#include <algorithm>

#include "base/utf8.h"
#include "masking/unicode_text.h"

namespace mirvak {
namespace {

// Where a search goes on after `match`: its end, or one character further after an empty match.
std::size_t resume_after(std::string_view text, const RegexMatch& match) {
  std::size_t position = match.end;
  if (match.end == match.start && position < text.size()) (void)next_code_point(text, position);
  return position;
}

}  // namespace

std::vector<std::size_t> split_into_pieces(std::string_view text, std::size_t piece_bytes) {
  std::vector<std::size_t> bounds = {0};
  std::size_t position = piece_bytes;
  while (position < text.size()) {
    while (position < text.size() && is_utf8_continuation(text[position])) {
      ++position;
    }
    if (position >= text.size()) break;
    bounds.push_back(position);
    position += piece_bytes;
  }
  bounds.push_back(text.size());
  return bounds;
}

std::vector<RegexMatch> find_in_piece(const RegexPattern& pattern, std::string_view text,
                                      std::size_t begin, std::size_t end, RegexScratch& scratch) {
  std::vector<RegexMatch> matches;
  std::size_t position = begin;
  while (position < end) {
    auto match = pattern.find_before(text, position, end, scratch);
    if (!match) break;
    position = resume_after(text, *match);
    matches.push_back(*match);
  }
  return matches;
}

std::vector<RegexMatch> join_pieces(const RegexPattern& pattern, std::string_view text,
                                    const std::vector<std::size_t>& bounds,
                                    std::vector<std::vector<RegexMatch>>& pieces,
                                    RegexScratch& scratch) {
  std::vector<RegexMatch> matches;
  std::size_t total = 0;
  for (const auto& found : pieces) total += found.size();
  matches.reserve(total);
  // Where the search of the whole text resumes. When it lies at or before a piece's start, no
  // match starts between it and that start, so the piece's own search is the whole search's.
  std::size_t resume = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::vector<RegexMatch>& found = pieces[i];
    const std::size_t end = bounds[i + 1];
    auto take_from = found.begin();
    if (resume > bounds[i]) {
      take_from = found.end();
      while (resume < end) {
        // Matches do not overlap, so their ends grow.
        const auto same = std::lower_bound(
            found.begin(), found.end(), resume,
            [](const RegexMatch& match, std::size_t at) { return match.end < at; });
        if (same != found.end() && same->end == resume && same->end != same->start) {
          take_from = std::next(same);
          break;
        }
        auto match = pattern.find_before(text, resume, end, scratch);
        if (!match) break;
        resume = resume_after(text, *match);
        matches.push_back(*match);
      }
    }
    if (take_from != found.end()) {
      matches.insert(matches.end(), take_from, found.end());
      resume = resume_after(text, found.back());
    }
    pieces[i] = {};
  }
  return matches;
}

}  // namespace mirvak
