/*
 * Checks the rules that the masking patterns rely on: what \s and \b take for white space and word
 * characters, how matches follow each other, where $ holds and what happens to ill-formed bytes. A
 * RegexSubject is made from the text, a RegexPattern searches it with find_all or find_at, and the
 * caller lends a RegexScratch to each search. Matches come back as byte offsets, with the first
 * group as an optional range. The boundary test compares each masking pattern with a second one in
 * which \b is written out.
 */
#include "masking/regex_pattern.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "masking/detector.h"
#include "masking/placeholders.h"
#include "masking/unicode_text.h"

namespace mirvak {
namespace {

// Encodes a single code point, so that the tests below can go through code points by number.
std::string utf8(char32_t code_point) {
  std::string text;
  append_utf8(text, static_cast<std::int32_t>(code_point));
  return text;
}

// Anchored at offset 0, a match has to begin with the first character but need not reach the end
// of the text.
bool matches_at_start(const RegexPattern& pattern, std::string_view text) {
  RegexScratch scratch;
  return pattern.find_at(text, 0, /*anchored=*/true, scratch).has_value();
}

TEST(RegexPattern, WhiteSpaceIsExactlyTheUnicodeWhiteSpaceProperty) {
  // The White_Space code points as the Unicode Character Database lists them (PropList.txt).
  const std::set<char32_t> white_space = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                          0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                          0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                          0x2029, 0x202F, 0x205F, 0x3000};
  // \s is tried alone and inside a class, because the two could be given different sets of
  // characters.
  const RegexPattern in_pattern(R"(\s)");
  const RegexPattern in_class(R"([x\s])");
  // Covers the code points up to U+FFFF. Surrogates are skipped because UTF-8 has no valid form
  // for them.
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string text = utf8(c);
    const bool expected = white_space.contains(c);
    ASSERT_EQ(matches_at_start(in_pattern, text), expected) << std::hex << unsigned(c);
    // The class also holds the letter x, which therefore matches without being white space.
    ASSERT_EQ(matches_at_start(in_class, text), expected || c == 'x') << std::hex << unsigned(c);
  }
}

TEST(RegexPattern, WordBoundaryUsesUnicodeWordCharacters) {
  // The b itself is a word character, so whether \b holds before it depends on the character in
  // front alone.
  const RegexPattern boundary_then_b(R"(\bb)");
  struct Case {
    const char* label;
    std::string text;
    bool boundary_before_b;
  };
  const Case cases[] = {
      {"after a letter", "ab", false},
      {"at the start", "b", true},
      {"after a blank", "a b", true},
      {"after a dot", "a.b", true},
      {"after a dotless ı", "ıb", false},
      {"after a dotted İ", "İb", false},
      {"after ş", "şb", false},
      {"after a digit", "5b", false},
      {"after a combining acute accent (a mark)", "a\u0301b", false},
      {"after an underscore", "_b", false},
      {"after an undertie (connector punctuation)", "\u203Fb", false},
      {"after a zero-width joiner", "\u200Db", false},
      {"after a circled letter (alphabetic symbol)", "\u24D0b", false},
      {"after superscript two (a number but no word character)", "\u00B2b", true},
      {"after a no-break space", "\u00A0b", true},
      {"after a right single quotation mark", "\u2019b", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RegexSubject subject(c.text);
    RegexScratch scratch;
    // Each text has a single b, so a match of the pattern can only be that one.
    const auto matches = boundary_then_b.find_all(subject, scratch);
    EXPECT_EQ(!matches.empty(), c.boundary_before_b);
  }
}

TEST(RegexPattern, OneSidedBoundariesMatchLikeTheFullTest) {
  // Next to an atom that always takes a word character, `\b` is compiled as a one-sided test.
  // Written out in full (a word character on exactly one side), every pattern must match the
  // same ranges.
  const std::string word = R"([\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control}])";
  // Two cases joined: a word character before and none after, or none before and one after.
  // Negative lookarounds also hold at the ends of the text, where there is no character at all.
  const std::string full =
      "(?:(?<=" + word + ")(?!" + word + ")|(?<!" + word + ")(?=" + word + "))";
  // Puts the full test in place of each \b in the pattern text and goes on behind it. It replaces
  // the two characters wherever they stand, so it fits patterns that use \b for a boundary and not
  // inside a class.
  const auto written_out = [&](std::string_view pattern) {
    std::string text(pattern);
    for (std::size_t at = text.find("\\b"); at != std::string::npos; at = text.find("\\b", at)) {
      text.replace(at, 2, full);
      at += full.size();
    }
    return text;
  };
  static const std::vector<std::string> parts = {"1",          "0",
                                                 "9",          "19",
                                                 "20",         "TR",
                                                 "A",          "Ş",
                                                 "ş",          "ı",
                                                 "a",          " ",
                                                 "  ",         "\u00A0",
                                                 "/",          ".",
                                                 ":",          "_",
                                                 "\u0301",     "Mah.",
                                                 "No: ",       "A.Ş.",
                                                 "Ltd. Şti.",  "Sayın ",
                                                 "Dr. ",       "Ali",
                                                 "Veli",       "-",
                                                 "(",          ")",
                                                 "+90",        "@",
                                                 "\n",         "İZMİR",
                                                 "\u00B2",     "12345678950",
                                                 "1234567890", "0532 111 22 33",
                                                 "2019/45",    "TR470000000000000000000000",
                                                 "[KİŞİ_1]",   "a@b.co"};
  // A fixed seed, so that a failing text comes up again on the next run with the same standard
  // library.
  std::mt19937 random(99);
  std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) {
    std::string text;
    for (int j = 0; j < 25; ++j) text += parts[pick(random)];
    texts.push_back(std::move(text));
  }
  // Year pairs that a random join seldom builds: plain, with a no-break space after the slash,
  // with a letter glued on and with a short second number.
  for (const char* text : {"2019/2020", "2019 /\u00A02021", "1999/2000x", "2020/19"}) {
    texts.emplace_back(text);
  }
  for (std::string_view pattern :
       {TCKN_PATTERN, IBAN_PATTERN, VKN_PATTERN, EMAIL_PATTERN, PHONE_PATTERN, ESAS_PATTERN,
        YEAR_RANGE_PATTERN, COMPANY_PATTERN, ADDRESS_PATTERN, TITLED_PERSON_PATTERN, PERSON_PATTERN,
        PLACEHOLDER_PATTERN}) {
    SCOPED_TRACE(pattern);
    const RegexPattern compiled(pattern);
    // The reference goes through the same class as the pattern under test, so the two differ in
    // nothing but how the boundary is written.
    const RegexPattern reference(written_out(pattern));
    RegexScratch scratch;
    std::size_t total = 0;
    for (const auto& text : texts) {
      const RegexSubject subject(text);
      const auto got = compiled.find_all(subject, scratch);
      const auto expected = reference.find_all(subject, scratch);
      total += got.size();
      // Sizes first, as the loop reads both lists by the same index.
      ASSERT_EQ(got.size(), expected.size()) << text;
      for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].start, expected[i].start) << text;
        ASSERT_EQ(got[i].end, expected[i].end) << text;
        ASSERT_EQ(got[i].group1, expected[i].group1) << text;
      }
    }
    EXPECT_GT(total, 0u) << "no matches: the comparison would prove nothing";
  }
}

TEST(RegexPattern, FindsMatchesLeftToRightWithoutOverlap) {
  const RegexPattern digits(R"([0-9]{2})");
  RegexSubject subject("12345 67");
  RegexScratch scratch;
  const auto matches = digits.find_all(subject, scratch);
  ASSERT_EQ(matches.size(), 3u);
  // After 12 at 0 the search goes on at 2 and finds 34. The 5 has no second digit beside it, so
  // the next match is 67 at 6.
  EXPECT_EQ(matches[0].start, 0u);
  EXPECT_EQ(matches[1].start, 2u);
  EXPECT_EQ(matches[2].start, 6u);
  EXPECT_FALSE(matches[0].group1.has_value());

  // The group is optional. For "ab" it covers bytes 1 to 2; for the lone "a" it took no part and
  // is nullopt, not an empty range.
  const RegexPattern group(R"(a(b)?)");
  RegexSubject groups("ab a");
  const auto with_groups = group.find_all(groups, scratch);
  ASSERT_EQ(with_groups.size(), 2u);
  EXPECT_EQ(with_groups[0].group1, std::make_pair(std::size_t{1}, std::size_t{2}));
  EXPECT_FALSE(with_groups[1].group1.has_value());
}

// By default $ in PCRE also holds before a line break at the end of the text. Here it must not, or
// "2019\n" would pass for a bare year.
TEST(RegexPattern, DollarAnchorsOnlyAtTheVeryEnd) {
  const RegexPattern year(R"(^[0-9]{4}$)");
  EXPECT_TRUE(matches_at_start(year, "2019"));
  EXPECT_FALSE(matches_at_start(year, "2019\n"));
}

TEST(RegexSubject, IllFormedBytesKeepTheirOffsets) {
  // The literal is split because a hex escape takes the digits that follow it: \xFF12 would be
  // read as one number.
  const std::string text =
      "\xFF"
      "12 \xC3"
      "34\xED\xA0\x80";  // stray, cut and surrogate bytes
  RegexSubject subject(text);
  // The subject makes the text valid without changing its length of 10 bytes, so offsets found in
  // it also fit the original.
  EXPECT_EQ(subject.text().size(), text.size());
  EXPECT_TRUE(is_valid_utf8(subject.text()));
  const RegexPattern digits(R"(\b[0-9]+\b)");
  RegexScratch scratch;
  const auto matches = digits.find_all(subject, scratch);
  ASSERT_EQ(matches.size(), 2u);
  // The ranges are cut from the original text, not from the subject. The 12 starts right behind a
  // stray byte and the 34 right behind a cut one, so what the subject puts there must not be a
  // word character, or \b would fail.
  EXPECT_EQ(text.substr(matches[0].start, matches[0].end - matches[0].start), "12");
  EXPECT_EQ(text.substr(matches[1].start, matches[1].end - matches[1].start), "34");
}

}  // namespace
}  // namespace mirvak
