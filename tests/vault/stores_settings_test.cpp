/*
 * Tests the two settings kept as texts in a table of keys and values: the masking settings as JSON
 * and the auto-lock time as a decimal number. Some tests write through the setters and check the
 * stored text; others put a text in the table directly and check what the getters make of it. The
 * setters are strict about what they accept. The getters differ on a bad text: masking answers an
 * error, auto-lock reads it as zero. A missing row gives the defaults in both cases and is not
 * written.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/vault_test_support.h"
#include "vault/stores/settings_store.h"

namespace mirvak {
namespace {

using vault_test::column_texts;
using vault_test::integer_of;
using vault_test::run_sql;

// The store_ helpers bypass the setters, so tests can plant texts that a setter would refuse or
// not produce. The stored_ helpers return the raw texts without decoding them.
class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = Vault::create(dir_.path() / "vault.db", vault_test::vault_key(3));
    ASSERT_TRUE(created.has_value()) << ::testing::PrintToString(created.error());
    vault_.emplace(std::move(*created));
  }

  Vault& vault() { return *vault_; }

  // Stores `text` under the auto-lock key directly, replacing an earlier row.
  void store_auto_lock_text(const std::string& text) {
    // The text is bound as a parameter, so it reaches the table unchanged whatever characters it
    // holds.
    auto statement = vault().connection().prepare(
        "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)");
    // A fatal failure here ends the helper, not the test that called it.
    ASSERT_TRUE(statement.has_value());
    ASSERT_TRUE(statement->bind_text(1, "auto_lock_minutes").has_value());
    ASSERT_TRUE(statement->bind_text(2, text).has_value());
    ASSERT_TRUE(statement->run().has_value());
  }

  // Stores `text` under the masking key directly, replacing an earlier row.
  void store_masking_text(const std::string& text) {
    auto statement = vault().connection().prepare(
        "INSERT OR REPLACE INTO settings (key, value) VALUES ('masking', ?1)");
    ASSERT_TRUE(statement.has_value());
    ASSERT_TRUE(statement->bind_text(1, text).has_value());
    ASSERT_TRUE(statement->run().has_value());
  }

  // Returns a list rather than one text, so that comparing with a single element also fails when
  // the row is missing or doubled.
  std::vector<std::string> stored_masking_texts() {
    return column_texts(vault(), "SELECT value FROM settings WHERE key = 'masking'");
  }

  std::vector<std::string> stored_auto_lock_texts() {
    return column_texts(vault(), "SELECT value FROM settings WHERE key = 'auto_lock_minutes'");
  }

  testing::TempDir dir_;
  std::optional<Vault> vault_;
};

// The stored form of the default settings, as the settings' documentation writes it.
constexpr const char* kDefaultMaskingText =
    R"({"enabled":true,"rules":{"adres":false,"esas":true,"kisi":true,"kurum":true,"tckn":true,)"
    R"("tel":true,"vkn":true},"askBeforeSend":true})";

TEST_F(SettingsStore, NewVaultReadsTheDefaultMaskingSettingsAndWritesNothing) {
  // No row exists yet, so these values come from the code and not from the table. The count below
  // shows that reading them doesn't store them.
  auto settings = masking_settings(vault());
  ASSERT_TRUE(settings.has_value()) << ::testing::PrintToString(settings.error());
  EXPECT_TRUE(settings->enabled);
  EXPECT_TRUE(settings->ask_before_send);
  EXPECT_EQ(settings->rules, (MaskingRules{{"adres", false},
                                           {"esas", true},
                                           {"kisi", true},
                                           {"kurum", true},
                                           {"tckn", true},
                                           {"tel", true},
                                           {"vkn", true}}));
  EXPECT_EQ(integer_of(vault(), "SELECT count(*) FROM settings"), 0);

  // Writing the defaults back unchanged must give the documented text, which ties the values read
  // above to their stored form.
  ASSERT_TRUE(set_masking_settings(vault(), *settings).has_value());
  EXPECT_EQ(stored_masking_texts(), std::vector<std::string>{kDefaultMaskingText});
}

TEST_F(SettingsStore, MaskingSettingsAreStoredCompactInKeyOrderAndReadBack) {
  // Names two of the seven rules, with "vkn" first. The stored text has "adres" first, and the
  // rules left out are not filled in, either on writing or on reading.
  const MaskingSettings first{false, {{"vkn", true}, {"adres", true}}, true};
  ASSERT_TRUE(set_masking_settings(vault(), first).has_value());
  EXPECT_EQ(stored_masking_texts(),
            std::vector<std::string>{
                R"({"enabled":false,"rules":{"adres":true,"vkn":true},"askBeforeSend":true})"});
  auto read = masking_settings(vault());
  ASSERT_TRUE(read.has_value()) << ::testing::PrintToString(read.error());
  EXPECT_EQ(*read, first);

  // Every member differs from the first settings, so anything left over from the earlier row would
  // show. An empty rule set is valid and reads back empty, not as the default rules.
  const MaskingSettings second{true, {}, false};
  ASSERT_TRUE(set_masking_settings(vault(), second).has_value());
  EXPECT_EQ(stored_masking_texts(),
            std::vector<std::string>{R"({"enabled":true,"rules":{},"askBeforeSend":false})"})
      << "the one row is replaced";
  read = masking_settings(vault());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, second);
}

TEST_F(SettingsStore, RulesNamingNoKindAreRefusedWithTheFirstInByteOrderAndNothingIsStored) {
  struct Case {
    const char* label;
    MaskingRules rules;
    const char* unknown;
  };
  // The first unknown key in byte order is reported, whatever order the keys are given in and
  // whether they are on or off. Capital T (0x54) comes before small t (0x74), so "TCKN" is named
  // although "zz" is unknown too. Names must match byte for byte, without trimming or folding of
  // case.
  const Case cases[] = {
      {"unknown name", {{"tckn", true}, {"xyz", true}}, "xyz"},
      {"upper case sorts before lower case",
       {{"tckn", true}, {"zz", false}, {"TCKN", true}},
       "TCKN"},
      {"two unknown keys", {{"b", true}, {"a", false}}, "a"},
      {"blank around a name", {{" kisi", true}}, " kisi"},
      {"empty key", {{"", true}, {"kisi", true}}, ""},
      {"dotted capital I", {{"kİsi", true}}, "kİsi"},
  };
  // Stores a known text first. The refused settings below differ from it in both flags, so even a
  // partial write would change the row.
  ASSERT_TRUE(set_masking_settings(vault(), default_masking_settings()).has_value());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto set = set_masking_settings(vault(), MaskingSettings{false, c.rules, false});
    ASSERT_FALSE(set.has_value());
    EXPECT_EQ(set.error(), AppError::unknown_rule(c.unknown));
    // Besides the error value, the text shown to the user is checked; it ends with the key exactly
    // as given, even when that is empty or starts with a blank.
    EXPECT_EQ(app_error_message(set.error()), std::string("Geçersiz kural kimliği: ") + c.unknown);
    EXPECT_EQ(stored_masking_texts(), std::vector<std::string>{kDefaultMaskingText});
  }
}

TEST_F(SettingsStore, StoredMaskingTextIsReadLeniently) {
  // Members in another order and an extra member read as the same settings; the next write
  // puts the members back in order and drops the extra one.
  store_masking_text(
      R"({"askBeforeSend":false,"theme":"koyu","rules":{"vkn":true,"adres":true},"enabled":true})");
  auto read = masking_settings(vault());
  ASSERT_TRUE(read.has_value()) << ::testing::PrintToString(read.error());
  EXPECT_EQ(*read, (MaskingSettings{true, {{"adres", true}, {"vkn", true}}, false}));
  // Reading alone leaves the planted text as it is; the write that follows is what brings it into
  // the standard form.
  ASSERT_TRUE(set_masking_settings(vault(), *read).has_value());
  EXPECT_EQ(stored_masking_texts(),
            std::vector<std::string>{
                R"({"enabled":true,"rules":{"adres":true,"vkn":true},"askBeforeSend":false})"});
}

TEST_F(SettingsStore, StoredMaskingTextThatDoesNotDecodeIsOtherAndStaysAsItIs) {
  // In turn: a missing member, a text and a number where a boolean belongs, an array in place of
  // the rules, an array in place of the whole, an empty text, and no JSON at all. An extra member
  // is tolerated, a missing one is not, and an empty row doesn't count as an absent one.
  for (const char* text : {
           R"({"enabled":true,"rules":{}})",
           R"({"enabled":"evet","rules":{},"askBeforeSend":true})",
           R"({"enabled":true,"rules":{"kisi":1},"askBeforeSend":true})",
           R"({"enabled":true,"rules":[],"askBeforeSend":true})",
           R"([])",
           "",
           "not json",
       }) {
    SCOPED_TRACE(text);
    store_masking_text(text);
    auto read = masking_settings(vault());
    ASSERT_FALSE(read.has_value());
    // Checks the kind and that there is some text, but leaves the wording open.
    EXPECT_EQ(read.error().kind(), AppError::Kind::Other);
    EXPECT_FALSE(read.error().text().empty());
    // The getter doesn't repair or replace a text it can't decode, so the stored value isn't lost
    // to a mere read.
    EXPECT_EQ(stored_masking_texts(), std::vector<std::string>{text});
  }
}

TEST_F(SettingsStore, NewVaultReadsZeroAutoLockMinutesAndWritesNothing) {
  // As with masking, a missing row is no error; zero is the default.
  auto minutes = auto_lock_minutes(vault());
  ASSERT_TRUE(minutes.has_value()) << ::testing::PrintToString(minutes.error());
  EXPECT_EQ(*minutes, 0u);
  EXPECT_EQ(integer_of(vault(), "SELECT count(*) FROM settings"), 0);
}

TEST_F(SettingsStore, StoredAutoLockTextReadsAsMinutesOnlyWhenItIsAPlainDecimal) {
  struct Case {
    const char* label;
    std::string stored;
    std::uint32_t minutes;
  };
  // Accepted is one optional plus and then ASCII digits, with nothing around them. The value
  // decides and not the length, so many leading zeros do no harm. 4294967296 is 2^32, which would
  // also become 0 by wrapping around; the 23-digit row tells the cases apart, as wrapping would
  // leave another number there.
  const Case cases[] = {
      {"plain", "15", 15},
      {"leading plus", "+15", 15},
      {"leading zeros", "0015", 15},
      {"plus and zeros", "+00000000000000000000015", 15},
      {"zero", "0", 0},
      {"above the setting's limit comes back as it is", "1441", 1441},
      {"largest 32-bit value", "4294967295", 4294967295u},
      {"one past the largest", "4294967296", 0},
      {"far past the largest", "99999999999999999999999", 0},
      {"leading blank", " 15", 0},
      {"trailing blank", "15 ", 0},
      {"minus", "-15", 0},
      {"two plus signs", "++15", 0},
      {"plus alone", "+", 0},
      {"empty", "", 0},
      {"letters", "on beş", 0},
      {"fraction", "1.5", 0},
      {"exponent", "1e2", 0},
      {"Arabic-Indic digits", "\u0661\u0665", 0},
      {"full-width digits", "\uff11\uff15", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    store_auto_lock_text(c.stored);
    auto minutes = auto_lock_minutes(vault());
    // A text that is no plain decimal still counts as a successful read. A caller can't tell it
    // from a stored "0".
    ASSERT_TRUE(minutes.has_value()) << ::testing::PrintToString(minutes.error());
    EXPECT_EQ(*minutes, c.minutes);
  }
}

TEST_F(SettingsStore, SettingAutoLockMinutesAcceptsUpTo24HoursAndReplacesTheOneRow) {
  struct Case {
    std::uint32_t minutes;
    bool accepted;
  };
  // 24 hours are 1440 minutes, the largest value accepted. The order matters: after 1440 come two
  // refusals that must leave it in place, then 7 replaces it. The limit holds for writing only,
  // since a stored 1441 is read back as it is.
  const Case cases[] = {
      {15, true}, {0, true}, {1440, true}, {1441, false}, {4294967295u, false}, {7, true},
  };
  // Holds the text expected in the table, updated by accepted rows alone. The first row is
  // accepted, so this starting value is never compared.
  std::string stored = "<none>";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minutes);
    auto set = set_auto_lock_minutes(vault(), c.minutes);
    if (c.accepted) {
      ASSERT_TRUE(set.has_value()) << ::testing::PrintToString(set.error());
      stored = std::to_string(c.minutes);
    } else {
      ASSERT_FALSE(set.has_value());
      EXPECT_EQ(set.error(), AppError::other("otomatik kilit süresi en fazla 24 saat olabilir"));
    }
    EXPECT_EQ(stored_auto_lock_texts(), std::vector<std::string>{stored});
    auto read = auto_lock_minutes(vault());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(std::to_string(*read), stored);
  }
  // Four values were accepted in turn, yet the whole table holds one row.
  EXPECT_EQ(integer_of(vault(), "SELECT count(*) FROM settings"), 1);
}

TEST_F(SettingsStore, AutoLockMinutesSurviveReopeningTheVault) {
  ASSERT_TRUE(set_auto_lock_minutes(vault(), 30).has_value());
  // Destroys the first vault before its file is opened again, so the value has to come from the
  // file. From here on vault() must not be called, as the optional is empty.
  vault_.reset();
  // The key must be made from the same number as in SetUp, here 3.
  auto reopened = Vault::open_existing(dir_.path() / "vault.db", vault_test::vault_key(3));
  ASSERT_TRUE(reopened.has_value()) << ::testing::PrintToString(reopened.error());
  auto minutes = auto_lock_minutes(*reopened);
  ASSERT_TRUE(minutes.has_value());
  EXPECT_EQ(*minutes, 30u);
}

}  // namespace
}  // namespace mirvak
