#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base64url.h"
#include "base/json_reader.h"

namespace mirvak {
namespace {

TEST(Base64Url, EncodesWithTheUrlAlphabetAndNoPadding) {
  // RFC 4648, section 10, without the padding; the last case shows "-" and "_".
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string text;
  };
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
    EXPECT_EQ(base64url_length(c.bytes.size()), c.text.size());
  }
}

TEST(JsonReader, NotesKeysGivenTwiceWithTheirObjectsPath) {
  auto document = read_json_document(
      R"({"a": 1, "a": 2, "o": {"k": 1, "k": 2, "n": {"z": 0, "z": 0}}, "l": [{"i": 1, "i": 1}],
          "fine": {"a": 1}})");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->repeated_keys, (std::set<std::string>{"/a", "/o/k", "/o/n/z", "/l/-/i"}));
  EXPECT_FALSE(read_json_document("{} {}"));
  EXPECT_FALSE(read_json_document(""));
  EXPECT_TRUE(read_json_document(" [1] \n"));
}

TEST(JsonReader, Int64TakesOnlyIntegersInTheSignedRange) {
  EXPECT_EQ(json_int64(Json::parse("-9223372036854775808")), INT64_MIN);
  EXPECT_EQ(json_int64(Json::parse("9223372036854775807")), INT64_MAX);
  EXPECT_EQ(json_int64(Json::parse("9223372036854775808")), std::nullopt);
  EXPECT_EQ(json_int64(Json::parse("1.0")), std::nullopt);
  EXPECT_EQ(json_int64(Json::parse("\"1\"")), std::nullopt);
  EXPECT_EQ(json_int64(Json(nullptr)), std::nullopt);
}

}  // namespace
}  // namespace mirvak
