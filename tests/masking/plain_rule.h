#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvak::plain_rules {

using Range = std::pair<std::size_t, std::size_t>;

// One match of a plain rule: the whole match and its capture group 1 (empty when the rule has
// none or it took no part).
struct PlainMatch {
  Range whole;
  Range group1;
};

// A rule compiled as written, by the engine alone: no rewriting, no JIT, no anchored tries.
// Texts of the tables use white space that is white space both for the engine's `\s` and for the
// detector's.
class PlainRule {
 public:
  explicit PlainRule(std::string_view pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                          PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
    match_ = pcre2_match_data_create(4, nullptr);
  }
  ~PlainRule() {
    pcre2_match_data_free(match_);
    pcre2_code_free(code_);
  }
  PlainRule(const PlainRule&) = delete;
  PlainRule& operator=(const PlainRule&) = delete;

  bool compiled() const { return code_ != nullptr; }

  // Every match, each search starting where the last ended.
  std::vector<PlainMatch> matches(std::string_view text) const {
    std::vector<PlainMatch> found;
    std::size_t offset = 0;
    while (offset <= text.size()) {
      const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                 offset, 0, match_, nullptr);
      if (rc < 0) break;
      const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match_);
      PlainMatch match{{ovector[0], ovector[1]}, {0, 0}};
      if (rc > 1 && ovector[2] != PCRE2_UNSET) match.group1 = {ovector[2], ovector[3]};
      found.push_back(match);
      offset = ovector[1] > ovector[0] ? ovector[1] : ovector[0] + 1;
    }
    return found;
  }

  // The ranges of capture group 1 of every match.
  std::vector<Range> names(std::string_view text) const {
    std::vector<Range> found;
    for (const PlainMatch& match : matches(text)) found.push_back(match.group1);
    return found;
  }

  // Whether the rule matches the whole text.
  bool matches_whole(std::string_view text) const {
    const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                               PCRE2_ANCHORED | PCRE2_ENDANCHORED, match_, nullptr);
    return rc >= 0;
  }

 private:
  pcre2_code* code_ = nullptr;
  pcre2_match_data* match_ = nullptr;
};

// The rule of titled names as written: one dotted title or "Sayın"/"Avukat" before a name of up
// to three words.
constexpr std::string_view kTitledRule =
    R"re((?:Sayın|Av\.|Avukat|Dr\.|Prof\.|Doç\.)\s+([A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]+(?:\s+[A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]+){0,2}))re";

}  // namespace mirvak::plain_rules
