/*
 * Checks base64url_encode against known texts, and base64url_length against the size of the same
 * texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base64url.h"

namespace mirvak {
namespace {

TEST(Base64Url, EncodesWithTheUrlAlphabetAndNoPadding) {
  // RFC 4648, section 10, without the padding; the last case shows "-" and "_".
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string text;
  };
  // The bytes fb ff split into the six-bit values 62, 63 and, filled up with zero bits, 60: "-",
  // "_" and "8".
  const Case cases[] = {
      {{}, ""},
      {{'f'}, "Zg"},
      {{'f', 'o'}, "Zm8"},
      {{'f', 'o', 'o'}, "Zm9v"},
      {{'f', 'o', 'o', 'b'}, "Zm9vYg"},
      {{'f', 'o', 'o', 'b', 'a', 'r'}, "Zm9vYmFy"},
      {{0xfb, 0xff}, "-_8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(base64url_encode(c.bytes), c.text);
    // Four bytes need 6 characters, not the padded 8.
    EXPECT_EQ(base64url_length(c.bytes.size()), c.text.size());
  }
}

}  // namespace
}  // namespace mirvak
