#include "account/cloud_answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json_depth.h"

namespace mirvak {
namespace {

using namespace std::string_literals;

// `levels` arrays, one within the other, around nothing.
std::string nested(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

TEST(CloudAnswer, NestingPastTheLimitIsAnUnreadableAnswer) {
  // A decision search answered with arrays nested 200,000 levels (400 KB) was handed on and
  // overflowed the task thread's stack when written out for the page.
  struct Case {
    const char* label;
    std::string body;
    std::optional<Json> value;  // none: Network "error decoding response body"
  };
  const Case cases[] = {
      {"an object", R"({"b": 1, "a": [true]})", Json::parse(R"({"b": 1, "a": [true]})")},
      {"empty", "", Json(nullptr)},
      {"not JSON", "tamam", Json(nullptr)},
      {"JSON then text", "{\"a\": 1} fazla", Json(nullptr)},
      // The parser stopped at a NUL byte and took what came before it for the whole answer.
      {"JSON then a NUL and text", "{\"a\": 1}\0 fazla"s, Json(nullptr)},
      {"nested to the limit", nested(kMaxJsonNesting), Json::parse(nested(kMaxJsonNesting))},
      {"nested one level deeper", nested(kMaxJsonNesting + 1), std::nullopt},
      {"nested 200,000 levels", nested(200'000), std::nullopt},
      {"nested deeper and cut short", std::string(200'000, '['), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto value = cloud_answer_json(c.body);
    if (c.value) {
      ASSERT_TRUE(value.has_value());
      EXPECT_EQ(value->dump(), c.value->dump());
    } else {
      ASSERT_FALSE(value.has_value());
      EXPECT_EQ(value.error(), AppError::network("error decoding response body"));
    }
  }
}

TEST(CloudAnswer, TooManyValuesAreRefusedBeforeTheyAreParsed) {
  // One answer of 60 MiB holding 31 million numbers took 142 s and grew the process by 2 GB.
  const auto numbers = [](std::size_t count) {  // an array: count + 1 values
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "7" : ",7";
    return text + "]";
  };
  auto value = cloud_answer_json(numbers(kMaxCloudAnswerValues - 1));
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->size(), kMaxCloudAnswerValues - 1);

  value = cloud_answer_json(numbers(kMaxCloudAnswerValues));
  ASSERT_FALSE(value.has_value());
  EXPECT_EQ(value.error(), AppError::network("sunucunun yanıtı işlenemeyecek kadar büyük"));
}

}  // namespace
}  // namespace mirvak
