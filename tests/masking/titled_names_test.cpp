#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "masking/detector.h"
#include "masking/turkish_fold.h"
#include "masking/unicode_text.h"
#include "titled_name_table.h"

namespace mirvak {
namespace {

// The titled-name rule in its plain form: one title, then a name of up to three words.
constexpr std::string_view kOneTitleRule =
    R"re((?:Sayın|Av\.|Avukat|Dr\.|Prof\.|Doç\.)\s+([A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]+(?:\s+[A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]+){0,2}))re";

// The rule before a title word was refused as the name: up to four dotted titles, then a name
// of up to three words, which may itself begin with a title.
constexpr std::string_view kDottedChainRule =
    R"re((?:(?:Sayın|Av\.|Avukat|Dr\.|Prof\.|Doç\.)\s+){1,4}([A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]+(?:\s+[A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]+){0,2}))re";

// A rule compiled as written, by the engine alone: no rewriting, no JIT, no anchored tries. The
// table's separators are white space both for the engine's `\s` and for the detector's.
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

  // The ranges of capture group 1 of every match, each search starting where the last ended.
  std::vector<std::pair<std::size_t, std::size_t>> names(std::string_view text) const {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    std::size_t offset = 0;
    while (offset <= text.size()) {
      const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                 offset, 0, match_, nullptr);
      if (rc < 0) break;
      const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match_);
      found.emplace_back(ovector[2], ovector[3]);
      offset = ovector[1] > ovector[0] ? ovector[1] : ovector[0] + 1;
    }
    return found;
  }

 private:
  pcre2_code* code_ = nullptr;
  pcre2_match_data* match_ = nullptr;
};

// The words (runs of non-white-space) of text[start, end).
std::vector<std::pair<std::size_t, std::size_t>> words_in(std::string_view text, std::size_t start,
                                                          std::size_t end) {
  std::vector<std::pair<std::size_t, std::size_t>> words;
  std::size_t offset = start;
  while (offset < end) {
    const std::size_t word_start = offset;
    if (is_white_space_code_point(next_code_point(text, offset))) continue;
    std::size_t word_end = offset;
    while (word_end < end) {
      std::size_t next = word_end;
      if (is_white_space_code_point(next_code_point(text, next))) break;
      word_end = next;
    }
    words.emplace_back(word_start, word_end);
    offset = word_end;
  }
  return words;
}

bool is_title_word(std::string_view word) {
  static const std::set<std::string, std::less<>> titles = {"sayın", "av",   "avukat",
                                                            "dr",    "prof", "doç"};
  return titles.contains(fold_key(word));
}

std::string visible(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      out += "\\n";
    } else if (text.substr(i).starts_with("\u00A0")) {
      out += "<nbsp>";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

TEST(TitledNames, EveryNameWordOfThePlainRulesIsMasked) {
  // No word that either plain rule takes for a name, other than a title, may be left unmasked.
  const PlainRule one_title(kOneTitleRule);
  const PlainRule dotted_chain(kDottedChainRule);
  ASSERT_TRUE(one_title.compiled());
  ASSERT_TRUE(dotted_chain.compiled());
  const std::vector<std::string> texts = titled_names::titled_name_texts(6000);
  std::size_t name_words = 0;
  std::size_t left = 0;
  for (const std::string& text : texts) {
    std::vector<bool> masked(text.size(), false);
    for (const DetectedSpan& span : detect_entities(text, {}, EntityKindSet{EntityKind::Kisi})) {
      for (std::size_t i = span.start; i < span.end; ++i) masked[i] = true;
    }
    for (const PlainRule* rule : {&one_title, &dotted_chain}) {
      for (const auto& [name_start, name_end] : rule->names(text)) {
        for (const auto& [start, end] : words_in(text, name_start, name_end)) {
          const std::string_view word(text.data() + start, end - start);
          if (is_title_word(word)) continue;
          ++name_words;
          bool all_masked = true;
          for (std::size_t i = start; i < end; ++i) all_masked = all_masked && masked[i];
          if (!all_masked && ++left <= 20) {
            ADD_FAILURE() << "\"" << word << "\" left in \"" << visible(text) << "\""
                          << (rule == &one_title ? " (one title)" : " (dotted chain)");
          }
        }
      }
    }
  }
  EXPECT_EQ(left, 0u) << "of " << name_words << " name words";
  EXPECT_GT(name_words, texts.size()) << "the table holds names the rules take";
}

}  // namespace
}  // namespace mirvak
