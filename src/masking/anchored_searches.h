#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "masking/regex_pattern.h"

namespace mirvak {

// Searches that give a pattern's find_all matches with anchored tries at the few starts where a
// match can begin, instead of the engine's try at every start.

// The matches of anchored tries of a pattern, in order of start. A failed try is not kept: it
// changes nothing a search finds, and a dense text would keep one per word.
using TriedMatches = std::vector<RegexMatch>;

// The matches a search from the start of the text finds, given the matches of tries at every
// start where a match can begin, in lists each ordered by start (one start may be tried in
// several lists, with the same match): the first match from where the search goes on, again and
// again. Each list is released once it is read.
std::vector<RegexMatch> pick_tried_matches(std::vector<TriedMatches>& lists);
// The same matches handed to `visit` one by one, in order, without keeping them.
void pick_tried_matches(std::vector<TriedMatches>& lists,
                        const std::function<void(const RegexMatch&)>& visit);
std::vector<RegexMatch> pick_tried_matches(TriedMatches tried);

// ADDRESS_PATTERN tried before every street word in [begin, end) of a RegexSubject's text.
TriedMatches try_address_starts(std::string_view text, std::size_t begin, std::size_t end,
                                RegexScratch& scratch);

// COMPANY_PATTERN tried at the words before every legal form in [begin, end) of a RegexSubject's
// text.
TriedMatches try_company_starts(std::string_view text, std::size_t begin, std::size_t end,
                                RegexScratch& scratch);

// The matches of EMAIL_PATTERN in the subject, the same as the pattern's find_all, in time
// linear in the text (the engine alone retries every start inside a long run of address
// characters that no "@" follows).
std::vector<RegexMatch> find_email_addresses(const RegexSubject& subject, RegexScratch& scratch);

// The matches of ADDRESS_PATTERN in the subject, the same as the pattern's find_all, with one
// try of the pattern per street word instead of one at every word.
std::vector<RegexMatch> find_addresses(const RegexSubject& subject, RegexScratch& scratch);

// The matches of COMPANY_PATTERN in the subject, the same as the pattern's find_all, with tries
// of the pattern only at the words before a legal form.
std::vector<RegexMatch> find_companies(const RegexSubject& subject, RegexScratch& scratch);

}  // namespace mirvak
