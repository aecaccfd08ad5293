#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvak {
namespace {

TEST(Utf8, ValidityLooksAtEveryByteWhereverItStands) {
  // Runs of ASCII are checked several bytes at a time: a bad byte must be caught at any
  // distance from the start, also right after or inside such a run and at the very end.
  const std::string bad[] = {"\xFF", "\xC3",    "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                             "\x80", "\xE2\x82"};
  const std::string good[] = {"ş", "€", "\xF0\x9F\x98\x80", "a"};
  for (std::size_t ascii = 0; ascii <= 17; ++ascii) {
    for (std::size_t after = 0; after <= 9; after += 9) {
      for (const std::string& piece : bad) {
        const std::string text = std::string(ascii, 'a') + piece + std::string(after, 'b');
        EXPECT_FALSE(is_valid_utf8(text)) << ascii << " " << after;
      }
      for (const std::string& piece : good) {
        const std::string text = std::string(ascii, 'a') + piece + std::string(after, 'b');
        EXPECT_TRUE(is_valid_utf8(text)) << ascii << " " << after;
      }
    }
  }
  EXPECT_TRUE(is_valid_utf8(""));
}

}  // namespace
}  // namespace mirvak
