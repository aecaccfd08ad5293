/*
 * Pins down the fixed texts and rules around entity kinds, masking settings and dictionary
 * entries: names, labels, JSON forms and error messages. A rule key that names no kind is treated
 * differently at each stage, and the tests hold those stages apart. Decoding stored settings
 * accepts it, turning rules into enabled kinds ignores it, and check_masking_rules refuses it. The
 * JSON is compared as whole strings, so member order and spacing count too.
 */
#include <gtest/gtest.h>

#include "base/concat.h"
#include "masking/entity_kind.h"
#include "masking/masking_context.h"
#include "masking/masking_settings.h"

namespace mirvak {
namespace {

// Row order is part of the check, as row i must match kAllEntityKinds[i]. A new kind needs a row
// at the same position here.
TEST(EntityKind, NamesAndLabelsInTheirFixedOrder) {
  struct Row {
    EntityKind kind;
    std::string_view name;
    std::string_view placeholder;
    std::string_view display;
  };
  // "İ" is U+0130 and "Ş" U+015E, written out as bytes so the table cannot drift.
  const Row rows[] = {
      {EntityKind::Tckn, "tckn", "TCKN", "T.C. K\xC4\xB0ML\xC4\xB0K NO"},
      {EntityKind::Vkn, "vkn", "VKN", "VERG\xC4\xB0 NO / IBAN"},
      {EntityKind::Tel, "tel", "TEL", "TELEFON / E-POSTA"},
      {EntityKind::Esas, "esas", "ESAS", "ESAS NO"},
      {EntityKind::Kisi, "kisi", "K\xC4\xB0\xC5\x9E\xC4\xB0", "K\xC4\xB0\xC5\x9E\xC4\xB0 ADI"},
      {EntityKind::Kurum, "kurum", "KURUM", "KURUM"},
      {EntityKind::Adres, "adres", "ADRES", "ADRES"},
  };
  // Stops the test on a size mismatch, because the loop below indexes kAllEntityKinds by row
  // number.
  ASSERT_EQ(std::size(rows), kAllEntityKinds.size());
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(kAllEntityKinds[i], rows[i].kind);
    EXPECT_EQ(entity_kind_name(rows[i].kind), rows[i].name);
    EXPECT_EQ(placeholder_label(rows[i].kind), rows[i].placeholder);
    EXPECT_EQ(kind_label(rows[i].kind), rows[i].display);
    // Reads the name back, so that name and kind convert both ways; the JSON form is that same
    // name in quotes.
    EXPECT_EQ(entity_kind_from_name(rows[i].name), rows[i].kind);
    EXPECT_EQ(Json(rows[i].kind).dump(), concat({"\"", rows[i].name, "\""}));
  }
}

TEST(EntityKind, OnlyTheExactNamesAreKinds) {
  // Lookup neither trims, folds case nor maps Turkish letters: "kisi " and "kişi" fail just as
  // "KISI" does.
  for (std::string_view text : {"", "KISI", "Kisi", " kisi", "kisi ", "kişi", "person", "tckn\n"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(entity_kind_from_name(text), std::nullopt);
  }
  EXPECT_FALSE(entity_kind_from_json(Json("KISI")).has_value());
  // Kisi stands at index 4 of kAllEntityKinds, yet the number is refused: only a name in a JSON
  // string is read as a kind.
  EXPECT_FALSE(entity_kind_from_json(Json(4)).has_value());
  EXPECT_EQ(*entity_kind_from_json(Json("adres")), EntityKind::Adres);
}

TEST(MaskingSettings, DefaultsAreWrittenCompactWithSortedRules) {
  EXPECT_EQ(masking_settings_to_json(default_masking_settings()),
            R"({"enabled":true,"rules":{"adres":false,"esas":true,"kisi":true,"kurum":true,)"
            R"("tckn":true,"tel":true,"vkn":true},"askBeforeSend":true})");
  // The rules are given with vkn first and come out with adres first, which shows that key order,
  // not order of insertion, decides the written form.
  MaskingSettings two{
      .enabled = false, .rules = {{"vkn", true}, {"adres", true}}, .ask_before_send = false};
  EXPECT_EQ(masking_settings_to_json(two),
            R"({"enabled":false,"rules":{"adres":true,"vkn":true},"askBeforeSend":false})");
}

// Types are strict, with no conversion of 1 or "true" to a boolean, and all three members are
// required. Extra members and unknown rule keys do not make decoding fail.
TEST(MaskingSettings, DecodesTheStoredFormAndRefusesWhatIsMissingOrMistyped) {
  const MaskingSettings expected{
      .enabled = true, .rules = {{"kisi", true}, {"tckn", false}}, .ask_before_send = false};
  struct Case {
    const char* label;
    const char* text;
    std::optional<MaskingSettings> settings;  // nullopt: must not decode
  };
  const Case cases[] = {
      {"members in another order with an extra member",
       R"({"theme":"dark","askBeforeSend":false,"rules":{"tckn":false,"kisi":true},"enabled":true})",
       expected},
      {"a later duplicate rule wins",
       R"({"enabled":true,"rules":{"kisi":false,"tckn":false,"kisi":true},"askBeforeSend":false})",
       expected},
      {"unknown rule keys decode", R"({"enabled":true,"rules":{"xyz":true},"askBeforeSend":true})",
       MaskingSettings{.enabled = true, .rules = {{"xyz", true}}, .ask_before_send = true}},
      {"no askBeforeSend", R"({"enabled":true,"rules":{}})", std::nullopt},
      {"no rules", R"({"enabled":true,"askBeforeSend":true})", std::nullopt},
      {"no enabled", R"({"rules":{},"askBeforeSend":true})", std::nullopt},
      {"enabled as a number", R"({"enabled":1,"rules":{},"askBeforeSend":true})", std::nullopt},
      {"askBeforeSend as text", R"({"enabled":true,"rules":{},"askBeforeSend":"true"})",
       std::nullopt},
      {"rules as a list", R"({"enabled":true,"rules":[],"askBeforeSend":true})", std::nullopt},
      {"a rule that is null", R"({"enabled":true,"rules":{"kisi":null},"askBeforeSend":true})",
       std::nullopt},
      {"not an object", R"([true,{},true])", std::nullopt},
      {"not JSON", R"({"enabled":tru)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto got = masking_settings_from_json_text(c.text);
    // Has to be an ASSERT: if a text wrongly decoded where nullopt is expected, the branch below
    // would read an empty optional.
    ASSERT_EQ(got.has_value(), c.settings.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.settings);
    } else {
      EXPECT_EQ(got.error().kind(), AppError::Kind::Other);
      EXPECT_FALSE(got.error().text().empty());
    }
  }
  // What the next write makes of the reordered form: the fixed order, "theme" dropped.
  EXPECT_EQ(masking_settings_to_json(*masking_settings_from_json_text(cases[0].text)),
            R"({"enabled":true,"rules":{"kisi":true,"tckn":false},"askBeforeSend":false})");
  // Both rules and askBeforeSend are absent here, and the message names rules, the earlier of the
  // two in written order.
  EXPECT_EQ(masking_settings_from_json_text(R"({"enabled":true})").error().text(),
            "missing field `rules`");
}

// A kind is enabled only if its exact name is present and true. With "TCKN" true, "tckn" false and
// "xyz" true the set stays empty: the first and last name no kind, and the middle one is off.
TEST(MaskingSettings, EnabledKindsComeFromTrueRulesThatNameAKind) {
  struct Case {
    const char* label;
    MaskingRules rules;
    EntityKindSet kinds;
  };
  const Case cases[] = {
      {"defaults: all but adres",
       default_masking_rules(),
       {EntityKind::Tckn, EntityKind::Vkn, EntityKind::Tel, EntityKind::Esas, EntityKind::Kisi,
        EntityKind::Kurum}},
      {"no rules: nothing", {}, {}},
      {"wrong case and unknown keys add nothing",
       {{"TCKN", true}, {"tckn", false}, {"xyz", true}},
       {}},
      {"a kind left out is off", {{"adres", true}}, {EntityKind::Adres}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(enabled_kinds_from_rules(c.rules), c.kinds);
  }
}

TEST(MaskingSettings, StoringRefusesTheFirstUnknownRuleKeyInByteOrder) {
  EXPECT_TRUE(check_masking_rules(default_masking_rules()).has_value());
  EXPECT_TRUE(check_masking_rules({}).has_value());
  // "zeta" is listed before "foo", but "foo" is reported because keys are checked in byte order.
  // Its value is false, so a rule that is switched off still needs a known key.
  auto refused = check_masking_rules({{"tckn", true}, {"zeta", true}, {"foo", false}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), AppError::unknown_rule("foo"));
  EXPECT_EQ(app_error_message(refused.error()), "Geçersiz kural kimliği: foo");
  // Upper-case letters sort before lower-case ones in byte order.
  EXPECT_EQ(check_masking_rules({{"kisi", true}, {"Kisi", true}}).error(),
            AppError::unknown_rule("Kisi"));
}

TEST(DictionaryEntry, JsonHasValueThenKind) {
  const std::vector<DictionaryEntry> entries = {{"Nehir Tunalı", EntityKind::Kisi},
                                                {"Çınar", EntityKind::Kurum}};
  EXPECT_EQ(Json(entries).dump(),
            R"([{"value":"Nehir Tunalı","kind":"kisi"},{"value":"Çınar","kind":"kurum"}])");
}

}  // namespace
}  // namespace mirvak
