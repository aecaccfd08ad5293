/*
 * Checks the small helpers for hex, UTF-8 counting, UTC time text and Unicode white space, and the
 * buffer type that holds secrets. The tests share no state and can run in any order. The first
 * three go through tables whose label is put in the trace, so a failure names its row. Much of the
 * input is ill-formed or empty on purpose, since that is where such helpers tend to differ.
 */
#include <gtest/gtest.h>

#include "base/hex.h"
#include "base/time_text.h"
#include "base/utf8.h"
#include "base/white_space.h"
#include "platform/secret.h"

namespace mirvak {
namespace {

// One bad character or an odd length refuses the whole text; no partial bytes come back. Empty
// text is valid and gives an empty vector, which is not the same as nullopt.
TEST(HexDecode, AcceptsPairsOfHexDigitsAndRejectsTheRest) {
  struct Case {
    const char* label;
    std::string_view text;
    std::optional<std::vector<std::uint8_t>> bytes;  // nullopt: must fail
  };
  const Case cases[] = {
      {"empty text is no bytes", "", std::vector<std::uint8_t>{}},
      {"two bytes", "0aff", std::vector<std::uint8_t>{0x0a, 0xff}},
      {"upper case", "0AFF", std::vector<std::uint8_t>{0x0a, 0xff}},
      {"odd length", "abc", std::nullopt},
      {"not a hex digit", "0g", std::nullopt},
      {"blank", "0 ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto got = hex_decode(c.text);
    // Has to stop on a mismatch: only when both sides agree may `*c.bytes` be read below.
    ASSERT_EQ(c.bytes.has_value(), got.has_value());
    if (got) {
      EXPECT_EQ(*c.bytes, *got);
    }
  }
  // Each byte gives two lower-case digits, with the leading zero kept: 0x01 is written "01".
  const std::vector<std::uint8_t> all = {0x00, 0x01, 0x7f, 0x80, 0xab, 0xff};
  EXPECT_EQ(hex_encode(all), "00017f80abff");
}

// Characters are Unicode scalar values; UTF-16 units count two for one above U+FFFF. Each
// maximal ill-formed part counts as one, the U+FFFD that utf8_lossy writes for it.
TEST(CharacterCount, CountsScalarValuesAndUtf16UnitsAndEachIllFormedPartAsOne) {
  struct Case {
    const char* label;
    std::string_view text;
    std::size_t count;
    std::size_t utf16_units;
  };
  // The emoji row has 2 characters but 2 + 1 = 3 units. A cut sequence counts once, so "a" and E2
  // 82 make 2. ED cannot be followed by A0, so the surrogate's three bytes are three separate
  // parts. The lone byte is written in octal because \x80b would take the "b" as another hex
  // digit.
  const Case cases[] = {
      {"empty", "", 0, 0},
      {"ASCII", "abc", 3, 3},
      {"Turkish letters", "çağrı İşçi", 10, 10},
      {"three-byte", "\u20AC", 1, 1},
      {"outside the BMP", "\xF0\x9F\x98\x80!", 2, 3},
      {"a lone continuation byte", "a\200b", 3, 3},
      {"a cut three-byte sequence", "a\xE2\x82", 2, 2},
      {"an invalid lead then a continuation", "\xC0\xAF", 2, 2},
      {"a surrogate", "\xED\xA0\x80", 3, 3},
      {"ill-formed between characters", "\xFF-\xE2\x82", 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(character_count(c.text), c.count);
    EXPECT_EQ(utf16_length(c.text), c.utf16_units);
  }
}

// The fraction has 0, 3, 6 or 9 digits, the fewest that lose nothing: 120 ms is ".120", not ".12",
// and 1 microsecond is ".000001".
TEST(TimeText, WritesUtcWithOffsetAndFewestFractionDigits) {
  using namespace std::chrono;
  const UtcTime base = sys_days{year{2024} / 3 / 9} + hours{7} + minutes{5} + seconds{4};
  struct Case {
    const char* label;
    UtcTime time;
    std::string text;
  };
  const Case cases[] = {
      {"whole second", base, "2024-03-09T07:05:04+00:00"},
      {"milliseconds", base + milliseconds{120}, "2024-03-09T07:05:04.120+00:00"},
      {"microseconds", base + microseconds{123456}, "2024-03-09T07:05:04.123456+00:00"},
      {"nanoseconds", base + nanoseconds{1}, "2024-03-09T07:05:04.000000001+00:00"},
      {"one microsecond", base + microseconds{1}, "2024-03-09T07:05:04.000001+00:00"},
      {"epoch", UtcTime{}, "1970-01-01T00:00:00+00:00"},
      {"end of year", sys_days{year{1999} / 12 / 31} + hours{23} + minutes{59} + seconds{59},
       "1999-12-31T23:59:59+00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(rfc3339_utc(c.time), c.text);
  }
}

TEST(WhiteSpace, UsesTheUnicodePropertyForSplitAndTrim) {
  // U+00A0 no-break space, U+0085 next line, U+3000 ideographic space, U+200B is not White_Space.
  const std::string text =
      "\xC2\xA0 bir\tİki\xC2\x85üç\xE3\x80\x80"
      "dört\xE2\x80\x8B\n";
  const auto words = split_white_space(text);
  ASSERT_EQ(words.size(), 4u);
  EXPECT_EQ(words[0], "bir");
  EXPECT_EQ(words[1], "İki");
  EXPECT_EQ(words[2], "üç");
  EXPECT_EQ(words[3], "dört\xE2\x80\x8B");
  // Only the ends are trimmed; the tab and the next-line character between the words stay.
  EXPECT_EQ(trim_white_space(text),
            "bir\tİki\xC2\x85üç\xE3\x80\x80"
            "dört\xE2\x80\x8B");
  EXPECT_EQ(trim_white_space(" \t\n "), "");
  EXPECT_EQ(trim_white_space(""), "");
  EXPECT_TRUE(split_white_space("\xC2\xA0\t").empty());
  // An invalid byte is not white space, so trimming stops at it and the blanks further in remain.
  EXPECT_EQ(trim_white_space("\xFF a \xFF"), "\xFF a \xFF") << "invalid bytes are kept";
}

// A secret has one holder at a time here: both `take` and the move leave their source empty.
TEST(Secret, MovesWithoutCopyAndComparesContents) {
  std::string typed = "parola123-uzun-bir-metin";
  Secret secret = Secret::take(typed);
  EXPECT_TRUE(typed.empty());
  EXPECT_EQ(secret.expose_text(), "parola123-uzun-bir-metin");
  Secret moved = std::move(secret);
  EXPECT_TRUE(secret.empty());  // NOLINT(bugprone-use-after-move): moved-from state is defined
  EXPECT_TRUE(moved.equals(Secret::copy_of("parola123-uzun-bir-metin")));
  // Differs only in the last letter, so the comparison has to reach the end.
  EXPECT_FALSE(moved.equals(Secret::copy_of("parola123-uzun-bir-metiN")));
  Secret zeroed(4);
  // Index 3 is the last of the four bytes, which start out as zero.
  EXPECT_EQ(zeroed.expose()[3], 0);
}

TEST(Secret, WipeClearsShortAndLongStrings) {
  // A short string usually lies inside the string object and a long one on the heap, so both kinds
  // of storage are tried. The loop copies each string because the elements of the list are const.
  for (std::string text : {std::string("kısa"), std::string(100, 'x')}) {
    // Address and capacity are taken before the wipe. The loop below reads the full capacity, so
    // bytes beyond the old length must be zero as well.
    const char* buffer = text.data();
    const std::size_t capacity = text.capacity();
    wipe(text);
    EXPECT_TRUE(text.empty());
    // The buffer is still owned by `text` (clear keeps capacity), so reading it is defined.
    for (std::size_t i = 0; i < capacity; ++i) ASSERT_EQ(buffer[i], '\0');
  }
}

}  // namespace
}  // namespace mirvak
