#include "base/json_reader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/json_depth.h"
#include "base/sip_hash.h"

namespace mirvak {
namespace {

using namespace std::string_literals;

// `levels` arrays, one within the other, around nothing.
std::string nested(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

// The repeats at `path` under `top`: object keys, "[]" for the elements of an array.
const RepeatedKeys& repeats_at(const RepeatedKeys& top, const std::vector<std::string>& path) {
  const RepeatedKeys* repeats = &top;
  for (const std::string& step : path) {
    repeats = step == "[]" ? &repeats->elements() : &repeats->member(step);
  }
  return *repeats;
}

TEST(JsonReader, NotesEachRepeatedKeyInItsOwnObject) {
  // The repeats were kept as texts of the keys joined with "/": a top-level key holding "/"
  // given twice was taken for a repeat within a nested object, and the other way round.
  struct Case {
    const char* label;
    std::string text;
    std::vector<std::string> path;
    std::string key;
    bool repeated;
  };
  const std::string mixed =
      R"({"a": 1, "a": 2, "o": {"k": 1, "k": 2, "n": {"z": 0, "z": 0}}, "l": [{"i": 1, "i": 1}],
          "fine": {"a": 1}})";
  const std::string slashed_top = R"({"o/k": 1, "o/k": 2, "o": {"k": 1}})";
  const std::string slashed_within = R"({"o": {"k/z": 1, "k/z": 2, "k": {"z": 1}}, "o/k": 1})";
  const Case cases[] = {
      {"at the top", mixed, {}, "a", true},
      {"in an object", mixed, {"o"}, "k", true},
      {"two objects down", mixed, {"o", "n"}, "z", true},
      {"in an array's object", mixed, {"l", "[]"}, "i", true},
      {"a key given once", mixed, {}, "o", false},
      {"the same key in another object", mixed, {"fine"}, "a", false},
      {"a slashed key at the top", slashed_top, {}, "o/k", true},
      {"its look-alike path", slashed_top, {"o"}, "k", false},
      {"a slashed key within", slashed_within, {"o"}, "k/z", true},
      {"its look-alike path within", slashed_within, {"o", "k"}, "z", false},
      {"nor at the top", slashed_within, {}, "o/k", false},
      {"a key that is one dash",
       R"({"-": {"x": 1, "x": 2}, "l": [{"x": 1}]})",
       {"l", "[]"},
       "x",
       false},
      {"the empty key", R"({"": 1, "": 2})", {}, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto document = read_json_document(c.text);
    ASSERT_TRUE(document);
    EXPECT_EQ(repeats_at(document->repeated_keys, c.path).contains(c.key), c.repeated);
  }
  EXPECT_TRUE(read_json_document(R"({"a": {"b": [1, {"c": 2}]}, "d": 3})")->repeated_keys.empty());
}

TEST(JsonReader, ReadsValuesAsThePlainParserDoes) {
  for (const std::string text : {
           R"({"b": 1, "a": [true, null, -2, 1.5, 1e2, 18446744073709551615], "b": {"c": "ç"}})",
           R"(["\u00e7\n\"", {}, [], {"x": {"x": {"x": 0}}}])",
           "\xEF\xBB\xBF {\"bom\": 1}\r\n\t ",
           R"("text")",
           "-0",
       }) {
    SCOPED_TRACE(text);
    auto document = read_json_document(text);
    ASSERT_TRUE(document);
    // A repeated key keeps its first position and its last value.
    EXPECT_EQ(document->value.dump(), Json::parse(text).dump());
  }
}

TEST(JsonReader, RefusesAnythingButOneDocumentWithinTheNestingLimit) {
  // A document followed by a NUL byte and more passed, as the parser stops at a NUL; a document
  // nested 200,000 levels deep passed and overflowed the stack of whoever wrote it out.
  struct Case {
    const char* label;
    std::string text;
    bool readable;
  };
  const Case cases[] = {
      {"one document with blanks around", " [1] \n", true},
      {"two documents", "{} {}", false},
      {"empty", "", false},
      {"a NUL after the document", "{\"a\": 1}\0"s, false},
      {"a NUL and another document", "{\"a\": 1}\0{\"a\": 2}"s, false},
      {"a NUL and text", "[1]\0 x"s, false},
      {"a raw NUL within a string", "\"a\0b\""s, false},
      {"an escaped NUL", R"("a\u0000b")", true},
      {"nested to the limit", nested(kMaxJsonNesting), true},
      {"one level more", nested(kMaxJsonNesting + 1), false},
      {"one level more within an object", "{\"a\": " + nested(kMaxJsonNesting) + "}", false},
      {"brackets within strings do not count", "[\"" + std::string(1000, '[') + "\"]", true},
      {"200,000 levels", nested(200'000), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(read_json_document(c.text).has_value(), c.readable);
  }
}

TEST(JsonReader, ReadsObjectsOfManyKeysAndRepeatsAsThePlainParserDoes) {
  // The key table hashes under a key of the process; what it gives must not depend on it.
  for (const std::size_t count : {1u, 2u, 100u, 5000u}) {
    SCOPED_TRACE(count);
    std::string text = "{";
    std::set<std::string> repeated;
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) text += ",";
      // Keys of one length that differ in one byte, and every seventh key given again later.
      const std::string key = "anahtar-" + std::to_string(100000 + i);
      text += "\"" + key + "\":" + std::to_string(i);
      if (i % 7 == 3) {
        text += ",\"" + key + "\":{\"ic\":" + std::to_string(i) + "}";
        repeated.insert(key);
      }
    }
    text += "}";
    auto document = read_json_document(text);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->value.dump(), Json::parse(text).dump());
    EXPECT_EQ(document->value.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string key = "anahtar-" + std::to_string(100000 + i);
      EXPECT_EQ(document->repeated_keys.contains(key), repeated.contains(key)) << key;
    }
  }
}

TEST(SipHash, GivesTheReferenceValuesAndAKeyOfThisProcess) {
  // The reference implementation's values under the key 00 01 .. 0f for the messages 00 01 ..
  // of each length.
  SipHashKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  struct Case {
    std::size_t length;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {0, 0x726fdb47dd0e0e31ULL},  {1, 0x74f839c593dc67fdULL},  {2, 0x0d6c8009d9a94f5aULL},
      {3, 0x85676696d7fb7e2dULL},  {7, 0xab0200f58b01d137ULL},  {8, 0x93f5f5799a932462ULL},
      {15, 0xa129ca6149be45e5ULL}, {16, 0x3f2acc7f57c29bdbULL}, {63, 0x958a324ceb064572ULL},
  };
  std::string message;
  for (std::size_t i = 0; i < 64; ++i) message += static_cast<char>(i);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(sip_hash_2_4(key, std::string_view(message).substr(0, c.length)), c.hash);
  }

  // Drawn once: every table of the process hashes alike, and the key is no fixed value.
  EXPECT_EQ(&process_hash_key(), &process_hash_key());
  EXPECT_NE(process_hash_key(), SipHashKey{});
  EXPECT_EQ(KeyedStringHash{}("anahtar"),
            static_cast<std::size_t>(sip_hash_2_4(process_hash_key(), "anahtar")));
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
