/*
 * Pins down how extract_text cleans plain text: line ends, runs of blank lines, white space,
 * ill-formed UTF-8 and the limit on length. Each input goes in as bytes under a .txt name, and the
 * result is compared byte for byte. When nothing is left after the cleaning, the answer is an
 * error and not an empty text.
 */
#include <gtest/gtest.h>

#include "documents/extract_text.h"
#include "documents/fixtures.h"

namespace mirvak {
namespace {

using testing::bytes_of;

TEST(ExtractText, NormalisesLinesOfPlainText) {
  struct Case {
    const char* label;
    std::string input;
    std::string text;
  };
  // Blanks at the start of a line survive inside the text, as before "İkinci", but not at the
  // start of the whole, as before "girintili". Blanks at a line's end go in both places.
  const Case cases[] = {
      {"CRLF lines, three breaks between, trailing blanks, two breaks at the end",
       "Birinci satır\r\n\r\n\r\n   İkinci satır  \t\r\n\r\n", "Birinci satır\n\n   İkinci satır"},
      {"a run of blank lines becomes one", "a\n\n\n\n\nb", "a\n\nb"},
      {"blank lines of white space only count as blank", "a\n \t \n\u00a0\u3000\nb", "a\n\nb"},
      {"white space at both ends of the whole goes", "\n\n  \n  girintili\n\n", "girintili"},
      {"a lone carriage return inside a line stays", "a\rb\n", "a\rb"},
      {"trailing Unicode white space goes", "satır\u2003\u00a0\u202f\nson", "satır\nson"},
      {"a leading byte-order mark is no white space and stays", "\xEF\xBB\xBFmetin",
       "\xEF\xBB\xBFmetin"},
      {"ill-formed UTF-8 becomes U+FFFD, one per maximal subpart", "a\xC3(\xF0\x9F\x98z",
       "a\xEF\xBF\xBD(\xEF\xBF\xBDz"},
      {"form feed at a line end is trailing white space", "sayfa 1\f\nsayfa 2", "sayfa 1\nsayfa 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto got = extract_text(bytes_of(c.input), "metin.txt");
    ASSERT_TRUE(got.has_value()) << app_error_message(got.error());
    EXPECT_EQ(got->text, c.text);
    EXPECT_FALSE(got->used_ocr);
  }
}

TEST(ExtractText, NothingReadableIsAnError) {
  for (const std::string input : {"", " \t\r\n\n\u00a0", "\f\f"}) {
    SCOPED_TRACE(input);
    auto got = extract_text(bytes_of(input), "bos.txt");
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), AppError::other("belgede okunabilir metin bulunamadı"));
  }
}

TEST(ExtractText, CutsTheTextAtFourHundredThousandCharacters) {
  // Two-byte letters: the cut counts characters, not bytes.
  std::string long_text;
  // One letter past the limit: 400,001 letters are 800,002 bytes, of which 800,000 stay. Counting
  // bytes would keep only half as many letters.
  for (int i = 0; i < 400'001; ++i) long_text += "ğ";
  auto got = extract_text(bytes_of(long_text), "uzun.txt");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->text.size(), 800'000u);
  EXPECT_EQ(got->text, long_text.substr(0, 800'000));

  // Exactly at the limit nothing is cut.
  auto exact = extract_text(bytes_of(long_text.substr(0, 800'000)), "tam.txt");
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->text.size(), 800'000u);
}

}  // namespace
}  // namespace mirvak
