#include "masking/anchored_searches.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <queue>
#include <utility>

#include "base/utf8.h"
#include "masking/compiled_patterns.h"
#include "masking/unicode_text.h"

namespace mirvak {
namespace {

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

// Sorts by start; the tries usually come in that order already.
void order_by_start(TriedMatches& tried) {
  const auto by_start = [](const RegexMatch& a, const RegexMatch& b) { return a.start < b.start; };
  if (!std::is_sorted(tried.begin(), tried.end(), by_start)) {
    std::sort(tried.begin(), tried.end(), by_start);
  }
}

}  // namespace

// The matches a search from the start of the text finds, given the matches of tries at every
// start where a match can begin, in lists each ordered by start (one start may be tried in
// several lists, with the same match): the first match from where the search goes on, again and
// again. Each list is released once it is read.
void pick_tried_matches(std::vector<TriedMatches>& lists,
                        const std::function<void(const RegexMatch&)>& visit) {
  // The next match of each list, least start on top.
  using Head = std::pair<std::size_t, std::size_t>;  // start, list
  std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
  std::vector<std::size_t> next(lists.size(), 0);
  for (std::size_t list = 0; list < lists.size(); ++list) {
    if (!lists[list].empty()) heads.emplace(lists[list][0].start, list);
  }
  std::size_t resume = 0;
  while (!heads.empty()) {
    const std::size_t list = heads.top().second;
    heads.pop();
    const RegexMatch& match = lists[list][next[list]];
    if (match.start >= resume) {
      visit(match);
      resume = match.end;
    }
    if (++next[list] < lists[list].size()) {
      heads.emplace(lists[list][next[list]].start, list);
    } else {
      lists[list] = {};
    }
  }
}

std::vector<RegexMatch> pick_tried_matches(std::vector<TriedMatches>& lists) {
  std::size_t total = 0;
  for (const TriedMatches& list : lists) total += list.size();
  std::vector<RegexMatch> matches;
  matches.reserve(std::min<std::size_t>(total, 1024));
  pick_tried_matches(lists, [&](const RegexMatch& match) { matches.push_back(match); });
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
  const RegexPattern& address = compiled_patterns().address;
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
  const RegexPattern& company = compiled_patterns().company;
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

std::vector<RegexMatch> find_email_addresses(const RegexSubject& subject, RegexScratch& scratch) {
  // A match holds an "@" right after its first run of local-part characters, and the local part
  // cannot hold "@". So every start inside the run before an "@" succeeds or fails together with
  // the run's first character: one anchored try per "@" gives the engine's leftmost matches.
  std::vector<RegexMatch> matches;
  const std::string_view text = subject.text();
  const RegexPattern& email = compiled_patterns().email;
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

}  // namespace mirvak
