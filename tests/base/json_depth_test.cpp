/*
 * Pins down what json_values_within counts by asking twice for each text: the exact count must
 * pass and one less must fail, so the limit is inclusive.
 */
#include "base/json_depth.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvak {
namespace {

using namespace std::string_literals;

TEST(JsonValues, CountsEveryValueAndKeyOutsideStringsOnce) {
  struct Case {
    const char* label;
    std::string text;
    std::size_t values;
  };
  // In {"a":1,"b":{"c":"d"}} the seven are the outer object, "a", 1, "b", the inner object, "c"
  // and "d".
  const Case cases[] = {
      {"empty", "", 0},
      {"blanks", " \t\r\n", 0},
      {"one number", "-12.5e+3", 1},
      {"literals", "[true,false,null]", 4},
      {"an empty array and object", "[[],{}]", 3},
      {"keys count", R"({"a":1,"b":{"c":"d"}})", 7},
      {"blanks between", "[ 1 , 2 ,\n3 ]", 4},
      {"brackets, commas and quotes in strings", R"(["[1,2,3]", "{\"a\":[1]}", "\\"])", 4},
      {"a string ending in a backslash", R"(["a\\",1])", 3},
      {"numbers without separators between", "[1 2 3]", 4},
      {"a string right after a number", R"([1"a"])", 3},
      {"not JSON", "tamam, 12 kere", 3},
      {"an unfinished string", R"(["a,b,c,d)", 2},
      {"a NUL between", "[1\0 2]"s, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(json_values_within(c.text, c.values));
    // With a count of 0 the unsigned subtraction would wrap to the largest size_t, a limit the
    // text is surely within.
    if (c.values > 0) {
      EXPECT_FALSE(json_values_within(c.text, c.values - 1));
    }
  }
}

}  // namespace
}  // namespace mirvak
