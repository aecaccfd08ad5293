#include "platform/wipe_json.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirvak {
namespace {

TEST(WipeJson, EmptiesEveryStringOfAValueNestedTwoHundredThousandLevelsDeep) {
  // The sign-in token reader wiped its document with a recursion as deep as the document.
  constexpr int kLevels = 200'000;
  Json value = "jeton";
  for (int i = 0; i < kLevels; ++i) {
    Json level = Json::array();
    level.push_back("sır");
    level.push_back(Json::object());
    level.back()["anahtar"] = std::move(value);
    value = std::move(level);
  }
  wipe_json_strings(value);

  int strings = 0;
  int left = 0;
  int keys = 0;
  std::vector<const Json*> pending{&value};
  while (!pending.empty()) {
    const Json& item = *pending.back();
    pending.pop_back();
    if (item.is_string()) {
      ++strings;
      left += item.get_ref<const std::string&>().empty() ? 0 : 1;
    } else if (item.is_object()) {
      keys += item.contains("anahtar") ? 1 : 0;  // keys are no secrets and stay
    }
    if (item.is_structured()) {
      for (const auto& inner : item) pending.push_back(&inner);
    }
  }
  EXPECT_EQ(strings, kLevels + 1);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(keys, kLevels);
}

}  // namespace
}  // namespace mirvak
