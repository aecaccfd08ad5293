/*
 * Runs the digit parser and the three number validators over fixed tables of good and bad inputs.
 * Each row holds a text and the expected verdict, and SCOPED_TRACE puts the row in the failure
 * message. The checks are EXPECT, so one wrong row doesn't hide the rows after it.
 */
#include "masking/checksums.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

// Valid numbers below were computed with python3 from the published algorithms (identity number:
// d10 = (7*(d1+d3+d5+d7+d9) - (d2+d4+d6+d8)) mod 10, d11 = sum mod 10; tax number: the
// revenue administration's weighted sum; IBAN: ISO 7064 MOD 97-10 with Python integers), not
// with this code.

TEST(DigitsOf, AcceptsOnlyAsciiDigits) {
  // An empty text gives an empty list, not nullopt, so a caller that needs a certain length must
  // check it separately.
  EXPECT_EQ(digits_of(""), std::vector<std::uint8_t>{});
  EXPECT_EQ(digits_of("0915"), (std::vector<std::uint8_t>{0, 9, 1, 5}));
  // One bad character refuses the whole text. Digits of other scripts (Arabic-Indic, full-width)
  // are refused as well.
  for (std::string_view text : {"12 3", "+12", "-1", "1a", "\u0661\u0662", "１２"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(digits_of(text), std::nullopt);
  }
}

TEST(IdentityNumber, ChecksBothCheckDigitsAndTheFirstDigit) {
  struct Case {
    std::string_view text;
    bool valid;
  };
  // Worked through for 12345678950: the odd places sum to 25 and the even ones to 20, so 7*25 - 20
  // = 155 gives d10 = 5, and the first ten digits sum to 50, so d11 = 0.
  const Case cases[] = {
      {"12345678950", true},   {"12345678951", false},  {"12345678940", false},
      {"10000000146", true},   {"28173946550", true},   {"54321987694", true},
      {"76543219872", true},   {"98765432150", true},   {"98765432151", false},
      {"01234567840", false},  // the check digits fit, but it begins with 0
      {"1234567895", false},   {"123456789500", false}, {"", false},
      {"1234567895 0", false}, {"+2345678950", false},  {"１2345678950", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_valid_tckn(c.text), c.valid);
  }
}

TEST(TaxNumber, ChecksTheWeightedCheckDigit) {
  struct Case {
    std::string_view text;
    bool valid;
  };
  // Leading zeros are allowed here, unlike in identity numbers. Nine zeros need the check digit 1,
  // as the weighting depends on the place as well as the digit.
  const Case cases[] = {
      {"0000000001", true},  {"0000000000", false}, {"1234567890", true},   {"4567891233", true},
      {"7359124689", true},  {"0000000019", true},  {"9876543217", true},   {"9876543218", false},
      {"4567891234", false}, {"123456789", false},  {"12345678901", false}, {"12345 6789", false},
      {"-234567890", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_valid_vkn(c.text), c.valid);
  }
}

TEST(Iban, ChecksMod97AfterRemovingWhiteSpace) {
  struct Case {
    std::string_view label;
    std::string_view text;
    bool valid;
  };
  // The zeros row in numbers: with TR47 moved to the end and T = 29, R = 27, the value is 292747 =
  // 97 * 3018 + 1, and a remainder of 1 is valid. TR48 leaves 2.
  const Case cases[] = {
      {"zeros, grouped", "TR47 0000 0000 0000 0000 0000 00", true},
      {"zeros, ungrouped", "TR470000000000000000000000", true},
      {"wrong check digits", "TR48 0000 0000 0000 0000 0000 00", false},
      {"bank account", "TR180006200119000006672315", true},
      {"bank account, one digit changed", "TR180006200119000006672316", false},
      {"mixed white space", "TR52\t0001 2009\u00A04520 0058\u3000000 001", true},
      {"another", "TR66 0004 6001 5488 8000 0234 56", true},
      {"lower-case country", "tr180006200119000006672315", false},
      {"punctuation inside", "TR18-006200119000006672315", false},
      {"too short", "TR18000620011900000667231", false},
      {"too long", "TR1800062001190000066723150", false},
      {"another country", "DE89370400440532013000", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(is_valid_iban(c.text), c.valid);
  }
}

}  // namespace
}  // namespace mirvak
