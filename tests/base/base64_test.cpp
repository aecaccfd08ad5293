#include "base/base64.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

TEST(Base64, DecodesCanonicalTextAndRefusesEverythingElse) {
  struct Case {
    const char* text;
    const char* bytes;  // null when refused
  };
  const Case cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYmFy", "foobar"},
      {"+/+/", "\xfb\xff\xbf"},
      {"Zg=", nullptr},       // wrong length
      {"Zg", nullptr},        // padding left out
      {"Zh==", nullptr},      // bits after the last byte
      {"Z===", nullptr},      // too much padding
      {"Zm9v\n", nullptr},    // white space
      {"Zm-v", nullptr},      // the URL alphabet
      {"Zg==Zg==", nullptr},  // padding inside
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto decoded = decode_base64(c.text);
    ASSERT_EQ(decoded.has_value(), c.bytes != nullptr);
    if (decoded) {
      EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.bytes);
    }
  }
}

}  // namespace
}  // namespace mirvak
