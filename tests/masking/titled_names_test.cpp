#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "masking/detector.h"
#include "masking/turkish_fold.h"
#include "masking/unicode_text.h"
#include "plain_rule.h"
#include "titled_name_table.h"

namespace mirvak {
namespace {

using plain_rules::kTitledRule;
using plain_rules::PlainRule;

// The rule before a title word was refused as the name: up to four dotted titles, then a name
// of up to three words, which may itself begin with a title.
constexpr std::string_view kDottedChainRule =
    R"re((?:(?:Sayın|Av\.|Avukat|Dr\.|Prof\.|Doç\.)\s+){1,4}([A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]+(?:\s+[A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]+){0,2}))re";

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
  const PlainRule one_title(kTitledRule);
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
        for (const auto& [start, end] : words_between(text, name_start, name_end)) {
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
