/*
 * Checks how the decoders for the masking commands turn one JSON argument into a typed value or an
 * error, without a vault or dispatch. Each test runs a table of JSON texts through decode(), where
 * an empty expectation means refusal, and then pins exact error texts or a fully decoded value.
 */
#include "commands/masking_arguments.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

// Decodes `json` (nullptr: the key is absent) with `decoder`.
template <class Decoder>
auto decode(const Decoder& decoder, const char* json) {
  // A null pointer means the key is missing from the arguments; a JSON null arrives as a pointer
  // to a null value. The tables test the two separately.
  if (json == nullptr) return decoder.decode(nullptr);
  // `value` ends with this function, so a decoded result has to own its strings and must not point
  // into the JSON. Malformed JSON throws and fails the test.
  const Json value = Json::parse(json);
  return decoder.decode(&value);
}

TEST(EntityKindArg, AcceptsANameOrAOneKeyObjectWithNull) {
  struct Case {
    const char* label;
    const char* json;                // nullptr: key absent
    std::optional<EntityKind> kind;  // nullopt: refused
  };
  // Names match byte for byte: capitals, a leading space or "ş" for "s" are refused. The object
  // form needs exactly one known name whose value is null.
  const Case cases[] = {
      {"name", R"("kisi")", EntityKind::Kisi},
      {"another name", R"("adres")", EntityKind::Adres},
      {"object with one name and null", R"({"tckn":null})", EntityKind::Tckn},
      {"absent", nullptr, std::nullopt},
      {"null", "null", std::nullopt},
      {"unknown name", R"("kişi")", std::nullopt},
      {"upper case", R"("KISI")", std::nullopt},
      {"padded", R"(" kisi")", std::nullopt},
      {"empty", R"("")", std::nullopt},
      {"number", "4", std::nullopt},
      {"list", R"(["kisi"])", std::nullopt},
      {"object with a value", R"({"kisi":1})", std::nullopt},
      {"object with an empty object", R"({"kisi":{}})", std::nullopt},
      {"object with an unknown name", R"({"foo":null})", std::nullopt},
      {"object with two names", R"({"kisi":null,"tel":null})", std::nullopt},
      {"empty object", R"({})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto got = decode(EntityKindArg{"kind"}, c.json);
    // Stops the test on a mismatch, because the branches below read the value or the error that
    // this result must hold.
    ASSERT_EQ(got.has_value(), c.kind.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.kind);
    } else {
      EXPECT_EQ(got.error().kind(), AppError::Kind::Other);
      EXPECT_FALSE(got.error().text().empty());
    }
  }
  // Pins the whole text, including the order of the names, so a new entity kind has to be added
  // here too.
  EXPECT_EQ(decode(EntityKindArg{"kind"}, R"("xyz")").error().text(),
            "unknown variant \"xyz\", expected one of `tckn`, `vkn`, `tel`, `esas`, `kisi`, "
            "`kurum`, `adres`");
}

TEST(MaskRequestArg, RefusesWhatTheRecordRefuses) {
  struct Case {
    const char* label;
    const char* json;
    std::optional<MaskRequest> request;
  };
  // A missing id and a null id both decode to nullopt, but an id of another type is refused. The
  // text must be present, though it may be empty.
  const Case cases[] = {
      {"id and text", R"({"conversationId":"c","text":"Ali"})", MaskRequest{"c", "Ali"}},
      {"no id key", R"({"text":"Ali"})", MaskRequest{std::nullopt, "Ali"}},
      {"null id", R"({"conversationId":null,"text":""})", MaskRequest{std::nullopt, ""}},
      {"absent", nullptr, std::nullopt},
      {"null", "null", std::nullopt},
      {"text", R"("Ali")", std::nullopt},
      {"missing text", R"({"conversationId":"c"})", std::nullopt},
      {"text as number", R"({"text":1})", std::nullopt},
      {"id as number", R"({"conversationId":1,"text":"x"})", std::nullopt},
      {"id as object", R"({"conversationId":{},"text":"x"})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto got = decode(MaskRequestArg{"request"}, c.json);
    ASSERT_EQ(got.has_value(), c.request.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.request);
    }
  }
  // The message names the missing member, not the argument "request" it belongs to.
  EXPECT_EQ(decode(MaskRequestArg{"request"}, R"({"conversationId":"c"})").error().text(),
            "missing field `text`");
}

TEST(MaskingSettingsArg, RefusesWhatTheSettingsRefuse) {
  struct Case {
    const char* label;
    const char* json;
    bool accepted;
  };
  // The three members are required and rule values must be true or false. Rule names are not
  // checked here, so {"foo":false} decodes; masking_settings_set refuses it later.
  const Case cases[] = {
      {"complete", R"({"enabled":true,"rules":{"tckn":true},"askBeforeSend":false})", true},
      {"unknown rule keys are left to the store",
       R"({"enabled":true,"rules":{"foo":false},"askBeforeSend":true})", true},
      {"absent", nullptr, false},
      {"null", "null", false},
      {"text", R"("{}")", false},
      {"missing askBeforeSend", R"({"enabled":true,"rules":{}})", false},
      {"rule value as text", R"({"enabled":true,"rules":{"tckn":"yes"},"askBeforeSend":true})",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(decode(MaskingSettingsArg{"settings"}, c.json).has_value(), c.accepted);
  }
  // Members and rules are given in another order than they are stored in, and must still compare
  // equal.
  auto got = decode(MaskingSettingsArg{"settings"},
                    R"({"askBeforeSend":false,"rules":{"vkn":true,"adres":true},"enabled":true})");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, (MaskingSettings{.enabled = true,
                                   .rules = {{"adres", true}, {"vkn", true}},
                                   .ask_before_send = false}));
}

}  // namespace
}  // namespace mirvak
