/*
 * Checks that a text searched in pieces gives the same matches as one search over the whole of it.
 * split_into_pieces chooses the bounds, find_in_piece collects the matches of one piece, and
 * join_pieces turns these lists into one. The reference is RegexPattern::find_all on the same
 * subject, compared by start, end and first group. One RegexScratch is passed through all the
 * searches.
 */
#include "masking/piecewise_search.h"

#include <gtest/gtest.h>

#include <random>

#include "masking/detector.h"
#include "masking/placeholders.h"

namespace mirvak {
namespace {

// The sizes are asserted first, so the loop can't index past the shorter list. A failed ASSERT
// leaves this helper but not the test that called it, so the text is printed with each check to
// show which input differed.
void expect_same_matches(const std::vector<RegexMatch>& got,
                         const std::vector<RegexMatch>& expected, std::string_view text) {
  ASSERT_EQ(got.size(), expected.size()) << text;
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].start, expected[i].start) << text;
    ASSERT_EQ(got[i].end, expected[i].end) << text;
    ASSERT_EQ(got[i].group1, expected[i].group1) << text;
  }
}

TEST(PiecewiseSearch, JoinedPiecesGiveTheMatchesOfOneSearch) {
  // Short pieces put bounds inside matches, inside the white space a match may still take,
  // right after a word a match needs to look back on and inside multi-byte characters.
  static const std::vector<std::string> parts = {
      "Ali",     "Veli",   "Nehir",       "Tunalı",     "İZMİR",
      "Sayın ",  "Prof. ", "Dr. ",        "Av. ",       "A.Ş.",
      "Ltd.",    " Şti.",  "Mah.",        "No: ",       "Cad.",
      " ",       "  ",     "\n",          ".",          "/",
      "-",       "@",      "a@b.co",      "x",          "ş",
      "19",      "2019",   "/2020",       "45",         "0",
      "532",     "+90",    "12345678950", "1234567890", "TR47 0000 0000 0000 0000 0000 00",
      "[KİŞİ_1]"};
  // The fixed seed gives the same texts on each run with one standard library. Another library may
  // spread the numbers differently and so build other texts.
  std::mt19937 random(314);
  std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
  std::vector<std::string> texts;
  for (int i = 0; i < 150; ++i) {
    std::string text;
    for (int j = 0; j < 30; ++j) text += parts[pick(random)];
    texts.push_back(std::move(text));
  }
  RegexScratch scratch;
  for (std::string_view pattern_text :
       {TCKN_PATTERN, IBAN_PATTERN, VKN_PATTERN, EMAIL_PATTERN, PHONE_PATTERN, ESAS_PATTERN,
        COMPANY_PATTERN, ADDRESS_PATTERN, TITLED_PERSON_PATTERN, PERSON_PATTERN,
        PLACEHOLDER_PATTERN}) {
    SCOPED_TRACE(pattern_text);
    const RegexPattern pattern(pattern_text);
    std::size_t total = 0;
    for (const std::string& text : texts) {
      const RegexSubject subject(text);
      // The reference is found once per text and serves for all the piece sizes.
      const auto expected = pattern.find_all(subject, scratch);
      total += expected.size();
      // With 1 a bound falls after each character, so longer matches run across many pieces; 40
      // leaves room for whole matches inside a piece.
      for (std::size_t piece_bytes : {1, 2, 3, 5, 8, 13, 40}) {
        SCOPED_TRACE(piece_bytes);
        const auto bounds = split_into_pieces(subject.text(), piece_bytes);
        std::vector<std::vector<RegexMatch>> pieces;
        // n pieces have n + 1 bounds, so the loop stops one short of the last bound.
        for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
          // The piece is given as two offsets into the whole text, not as a cut-out string, so
          // what stands before and after it is still there to look at.
          pieces.push_back(
              find_in_piece(pattern, subject.text(), bounds[i], bounds[i + 1], scratch));
        }
        expect_same_matches(join_pieces(pattern, subject.text(), bounds, pieces, scratch), expected,
                            text);
      }
    }
    EXPECT_GT(total, 0u) << "no matches: the comparison would prove nothing";
  }
}

TEST(PiecewiseSearch, PiecesEndOnCharacterBoundariesAndCoverTheText) {
  const std::string text = "şşş a İİ";  // two-byte letters around one-byte ones
  const auto bounds = split_into_pieces(text, 1);
  // A piece of 1 byte can't hold half a letter, so it grows to the end of the character: each ş
  // takes 2 bytes (0, 2, 4, 6), the blanks and the a take 1 (7, 8, 9), each İ takes 2 (11, 13).
  EXPECT_EQ(bounds, (std::vector<std::size_t>{0, 2, 4, 6, 7, 8, 9, 11, 13}));
  // An empty text still gives one piece, from 0 to 0, so a caller has two bounds to work with. In
  // the next line the last bound is the length of the text, 3, and not the piece size, 8.
  EXPECT_EQ(split_into_pieces("", 4), (std::vector<std::size_t>{0, 0}));
  EXPECT_EQ(split_into_pieces("abc", 8), (std::vector<std::size_t>{0, 3}));
}

}  // namespace
}  // namespace mirvak
