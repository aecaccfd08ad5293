/*
 * Checks the text folding that name matching rests on, from single strings up to searches. The
 * first tests compare turkish_lowercase, fold_key and remove_whitespace with expected strings. The
 * FoldedText tests build a folded copy of a source and check its records, which lead from folded
 * characters back to source bytes, then the ranges found through it and the word boundaries.
 * Offsets count UTF-8 bytes, so a letter such as ş takes two.
 */
#include "masking/turkish_fold.h"

#include <gtest/gtest.h>

#include "masking/folded_text.h"

namespace mirvak {
namespace {

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(TurkishLowercase, MapsTheTurkishIsAndKeepsEverythingElse) {
  struct Case {
    const char* label;
    std::string text;
    std::string lower;
  };
  const Case cases[] = {
      {"dotless and dotted capitals", "IŞIK İNCE", "ışık ince"},
      {"capital sigma has no final form", "ΣΑΣ", "σασ"},
      {"diacritics stay", "ÇĞÖŞÜÂ", "çğöşüâ"},
      {"digits, punctuation and white space stay", "A.Ş. 12/3\t\u00A0x", "a.ş. 12/3\t\u00A0x"},
      {"lower case stays", "ı i", "ı i"},
      {"a combining dot is kept, not composed", "I\u0307", "ı\u0307"},
      {"an ill-formed byte becomes U+FFFD",
       "A\xFF"
       "B",
       "a\uFFFD"
       "b"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(turkish_lowercase(c.text), c.lower);
  }
}

TEST(FoldKey, LowersAndCollapsesWhiteSpace) {
  struct Case {
    const char* label;
    std::string text;
    std::string key;
  };
  // White space at either end is dropped, not shortened to one blank as FoldedText::build does.
  const Case cases[] = {
      {"runs of mixed white space", "  Nehir \t\n TUNALI ", "nehir tunalı"},
      {"empty", "", ""},
      {"only white space, ideographic space included", " \u3000 ", ""},
      {"punctuation and diacritics stay", "A.Ş.", "a.ş."},
      {"no-break space, NEL and narrow no-break space separate words",
       "Ali\u00A0Veli\u0085Can\u202FNur", "ali veli can nur"},
      {"zero-width space is no white space", "Ali\u200BVeli", "ali\u200Bveli"},
      {"dotted capital", "İLKER ŞAHİN", "ilker şahin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(fold_key(c.text), c.key);
    // Folding a key again must change nothing, so keys may be folded more than once.
    EXPECT_EQ(fold_key(fold_key(c.text)), fold_key(c.text));
  }
}

TEST(RemoveWhitespace, DropsEveryWhiteSpaceCharacter) {
  EXPECT_EQ(remove_whitespace("TR12 3456\u00A07890"), "TR1234567890");
  EXPECT_EQ(remove_whitespace("\tA\u2003B\u0085C\u3000"), "ABC");
  EXPECT_EQ(remove_whitespace(""), "");
}

TEST(FoldedText, RecordsMapEveryFoldedCharacterToItsSourceBytes) {
  const std::string source = "İ I";
  const auto folded = FoldedText::build(source);
  EXPECT_EQ(folded.folded(), "i ı");
  const std::vector<FoldRecord> expected = {{0, 0, 2}, {1, 2, 3}, {2, 3, 4}};
  EXPECT_EQ(folded.records(), expected);

  // Leading, inner and trailing runs each become one blank standing for the whole run.
  const std::string spaced = "\t\u00A0a  \n";
  const auto runs = FoldedText::build(spaced);
  EXPECT_EQ(runs.folded(), " a ");
  // The tab and the two-byte no-break space give 0 to 3, the letter 3 to 4, and two blanks with
  // the line feed 4 to 7.
  const std::vector<FoldRecord> run_records = {{0, 0, 3}, {1, 3, 4}, {2, 4, 7}};
  EXPECT_EQ(runs.records(), run_records);
}

TEST(FoldedText, FindAllYieldsSourceRangesOnWordBoundaries) {
  struct Case {
    const char* label;
    std::string source;
    std::string needle;
    Ranges ranges;
  };
  // Ranges are half-open and point into the source, not the folded copy. In the first case
  // "Oğuzhan" takes eight bytes and the blank one, so the match starts at 9 and its five bytes end
  // at 14. Needles are given already folded. An occurrence counts only if neither neighbour is a
  // letter or digit: in "aaa" both places for "aa" touch another a.
  const Case cases[] = {
      {"a word followed by a letter is skipped", "Oğuzhan Oğuz", "oğuz", {{9, 14}}},
      {"underscore is no alphanumeric", "_Ali_", "ali", {{1, 4}}},
      {"occurrences that touch letters", "aaa", "aa", {}},
      {"separate words", "aa aa", "aa", {{0, 2}, {3, 5}}},
      {"absent needle", "Nehir Tunalı", "deniz", {}},
      {"empty needle", "Nehir Tunalı", "", {}},
      {"a run of white space between the words", "Ali   Veli", "ali veli", {{0, 10}}},
      {"dotted capitals and a line feed", "ALİ\nVELİ", "ali veli", {{0, 10}}},
      {"dotless capital I never folds to i", "ILGAZ", "ilgaz", {}},
      {"dotless capital I folds to ı", "ILGAZ", "ılgaz", {{0, 5}}},
      {"suffix after an apostrophe", "Ahmet Yılmaz'ın", "ahmet yılmaz", {{0, 13}}},
      {"a digit is alphanumeric", "Ali2", "ali", {}},
      {"a Turkish letter next to digits", "3Şahin", "şahin", {}},
      {"superscript two (No) is alphanumeric", "Ali\u00B2", "ali", {}},
      {"a dash is a boundary", "Ali-Veli", "veli", {{4, 8}}},
      {"no-break space in the text", "Nehir\u00A0Tunalı", "nehir tunalı", {{0, 14}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FoldedText::build(c.source).find_all(c.needle), c.ranges);
  }
}

TEST(FoldedText, WordBoundaryLooksAtTheSourceCharacterOnEachSide) {
  const std::string source = "a ş.ç";  // a, blank, ş (2 bytes), dot, ç (2 bytes)
  // Byte offsets are a 0, blank 1, ş 2 to 4, dot 4, ç 5 to 7. Before looks at the character that
  // ends at the offset, After at the one that starts there. Either end of the text counts as a
  // boundary.
  const auto folded = FoldedText::build(source);
  using Side = FoldedText::Side;
  EXPECT_TRUE(folded.is_word_boundary(0, Side::Before));
  EXPECT_FALSE(folded.is_word_boundary(0, Side::After));
  EXPECT_FALSE(folded.is_word_boundary(1, Side::Before));
  EXPECT_TRUE(folded.is_word_boundary(1, Side::After));
  // The byte before offset 4 is the second half of ş, so the whole character must be decoded to
  // see a letter.
  EXPECT_FALSE(folded.is_word_boundary(4, Side::Before));  // after ş
  EXPECT_TRUE(folded.is_word_boundary(4, Side::After));    // at the dot
  EXPECT_TRUE(folded.is_word_boundary(source.size(), Side::After));
  EXPECT_FALSE(folded.is_word_boundary(source.size(), Side::Before));
}

}  // namespace
}  // namespace mirvak
