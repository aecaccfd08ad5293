/*
 * Runs the masking commands by name against a test vault and checks both their JSON answers and
 * the rows they leave behind. Text goes in through masking_preview, which writes nothing, or
 * masking_commit, which stores the message with its masked form and the placeholders of that
 * conversation; masking_unmask reads those placeholders back. Settings and dictionary live in the
 * same vault and steer what is found. The fixture starts locked, so a test calls unlock() before
 * it expects data, and direct SQL is used to count rows or inject failures.
 */
#include "commands/masking_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "commands/conversation_commands.h"
#include "commands/dispatch.h"
#include "masking/masking_context.h"
#include "masking/placeholders.h"
#include "support/command_harness.h"
#include "support/dispatch_call.h"
#include "support/fake_shell.h"
#include "support/recording_responder.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/vault_test_support.h"
#include "vault/stores/mask_entries_store.h"
#include "vault/vault.h"

namespace mirvak {
namespace {

using namespace std::chrono_literals;
using testing::RecordingResponder;

constexpr const char* kLocked = "\"Kasa kilitli. Önce kasayı açın.\"";
// Refusals are compared as JSON text, which is why the quotation marks are part of the string.
constexpr const char* kIdRequired = "\"sohbet kimliği gerekli\"";
// Well formed, but no conversation in these tests has it, so it passes decoding and fails only
// where a row is needed.
constexpr const char* kMissingId = "00000000-0000-4000-8000-000000000000";

// The stored form of the default settings, as the settings' documentation writes it.
constexpr const char* kDefaultSettings =
    R"({"enabled":true,"rules":{"adres":false,"esas":true,"kisi":true,"kurum":true,"tckn":true,)"
    R"("tel":true,"vkn":true},"askBeforeSend":true})";

// A message with six findings and its masked form, as the masking's documentation works it out
// with the default settings, an empty dictionary and an empty table.
constexpr const char* kLetter =
    "Sayın Nehir Tunalı, 12345678950 kimlik numaralı müvekkilimiz Çınar Tekstil A.Ş. adına "
    "2023/145 Esas sayılı dosyada NEHİR TUNALI ile birlikte 0212 000 00 00 numarasından "
    "ulaşılabilir.";
// Unmasking gives each value as it was first spelled.
constexpr const char* kUnmaskedLetter =
    "Sayın Nehir Tunalı, 12345678950 kimlik numaralı müvekkilimiz Çınar Tekstil A.Ş. adına "
    "2023/145 Esas sayılı dosyada Nehir Tunalı ile birlikte 0212 000 00 00 numarasından "
    "ulaşılabilir.";
// Six findings but five placeholders: "Nehir Tunalı" and "NEHİR TUNALI" are the same person and
// share [KİŞİ_1].
constexpr const char* kMaskedLetter =
    "Sayın [KİŞİ_1], [TCKN_1] kimlik numaralı müvekkilimiz [KURUM_1] adına [ESAS_1] Esas sayılı "
    "dosyada [KİŞİ_1] ile birlikte [TEL_1] numarasından ulaşılabilir.";

// One entry per placeholder, in the order of first appearance in kLetter. The real value is the
// first spelling, which is why unmasking cannot restore the capitals.
Json letter_entries() {
  return Json::parse(R"([
    {"token":"[KİŞİ_1]","real":"Nehir Tunalı","kind":"kisi","kindLabel":"KİŞİ ADI"},
    {"token":"[TCKN_1]","real":"12345678950","kind":"tckn","kindLabel":"T.C. KİMLİK NO"},
    {"token":"[KURUM_1]","real":"Çınar Tekstil A.Ş.","kind":"kurum","kindLabel":"KURUM"},
    {"token":"[ESAS_1]","real":"2023/145","kind":"esas","kindLabel":"ESAS NO"},
    {"token":"[TEL_1]","real":"0212 000 00 00","kind":"tel","kindLabel":"TELEFON / E-POSTA"}
  ])");
}

// The entry the commands return for a person's name, for tests that use no other kind.
Json person(const char* token, const char* real) {
  return Json{{"token", token}, {"real", real}, {"kind", "kisi"}, {"kindLabel", "KİŞİ ADI"}};
}

// Fixture whose vault is closed until unlock(). Its helpers go through the commands where
// possible; with_vault, run_sql and count_rows reach the database directly.
class MaskingCommands : public testing::CommandHarness {
 protected:
  // The conversation commands are needed as well: tests create their conversations and read stored
  // messages through them.
  MaskingCommands() {
    register_conversation_commands(table_);
    register_masking_commands(table_);
  }

  void unlock() { vault_test::open_test_vault(state_); }
  void lock() { vault_test::close_vault(state_); }

  // Runs `body` on the open vault, as a test's own access beside the commands.
  void with_vault(const std::function<void(Vault&)>& body) {
    // The lock is held while `body` runs, so `body` must not dispatch a command, which would ask
    // for the same lock.
    auto guard = state_.current_vault.lock();
    ASSERT_TRUE(guard.has_value());
    // Checks the vault inside the guard before the triple dereference below: result, guard, then
    // the optional vault.
    ASSERT_TRUE((**guard).has_value());
    body(***guard);
  }

  // Uses the vault's own connection, which a temporary trigger needs in order to act on the
  // commands' later writes.
  void run_sql(const std::string& sql) {
    with_vault([&](Vault& vault) {
      auto ran = vault.connection().execute(sql);
      ASSERT_TRUE(ran.has_value()) << ran.error().text() << " in: " << sql;
    });
  }

  std::int64_t count_rows(const std::string& table) {
    // A failed ASSERT leaves just the lambda, so the count starts at -1; starting at 0 could pass
    // for an empty table.
    std::int64_t count = -1;
    with_vault([&](Vault& vault) {
      // A table name cannot be a bound parameter, so it is joined into the SQL. Callers pass fixed
      // names.
      auto statement = vault.connection().prepare("SELECT count(*) FROM " + table);
      ASSERT_TRUE(statement.has_value());
      ASSERT_TRUE(statement->step_to_row().has_value());
      auto value = statement->column_int64(0);
      ASSERT_TRUE(value.has_value());
      count = *value;
    });
    return count;
  }

  std::string new_conversation(const char* title) {
    // Falls back to an empty id if the answer is not a string, since get would throw there.
    const Json id = resolved("conversation_create", {{"title", title}});
    return id.is_string() ? id.get<std::string>() : std::string();
  }

  // For commits that must succeed. Tests of refused commits call rejected() with the same shape of
  // arguments.
  Json commit(const std::string& conversation, const std::string& text) {
    return resolved("masking_commit",
                    {{"request", {{"conversationId", conversation}, {"text", text}}}});
  }

  Json mapping(const std::string& conversation) {
    return resolved("mapping_table", {{"conversationId", conversation}});
  }

  Json messages(const std::string& conversation) {
    return resolved("message_list", {{"conversationId", conversation}});
  }

  std::filesystem::path vault_path() const { return state_.data_dir / "vault.db"; }
};

// Kept by hand: a new masking command has to be added here to be covered by the poisoned-lock
// test.
const char* const kMaskingCommandNames[] = {
    "dictionary_add", "dictionary_list",      "dictionary_remove",
    "mapping_table",  "masking_commit",       "masking_preview",
    "masking_unmask", "masking_settings_get", "masking_settings_set",
};

// Arguments that every masking command accepts.
Json arguments_for_all() {
  // Holds the arguments of all the commands together. Each must decode, or a command would be
  // refused for its arguments before it reached the vault lock.
  return Json{{"settings", Json::parse(kDefaultSettings)},
              {"value", "Nehir Tunalı"},
              {"kind", "kisi"},
              {"request", {{"conversationId", kMissingId}, {"text", "Nehir Tunalı"}}},
              {"conversationId", kMissingId},
              {"text", "[KİŞİ_1]"}};
}

TEST_F(MaskingCommands, CommitWithoutAConversationIsRefusedBeforeTheVaultIsAsked) {
  const Json requests[] = {
      {{"request", {{"conversationId", nullptr}, {"text", "x"}}}},
      {{"request", {{"text", "Nehir Tunalı"}}}},
  };
  // With the vault locked, the answer still concerns the missing conversation, which shows that
  // this check comes first.
  for (const Json& arguments : requests) {
    SCOPED_TRACE(arguments.dump());
    EXPECT_EQ(rejected("masking_commit", arguments), kIdRequired) << "locked";
  }
  // The same refusal with an open vault, where the message could have been stored; the count below
  // shows that it was not.
  unlock();
  for (const Json& arguments : requests) {
    SCOPED_TRACE(arguments.dump());
    EXPECT_EQ(rejected("masking_commit", arguments), kIdRequired) << "open";
  }
  EXPECT_EQ(count_rows("messages"), 0);
  // The same request without a conversation is a valid preview.
  EXPECT_EQ(resolved("masking_preview", requests[0])["masked"], "x");
}

TEST_F(MaskingCommands, APoisonedVaultLockRefusesEveryCommand) {
  unlock();
  // The vault is open, so the refusals below come from the poisoned lock and not from a closed
  // vault.
  state_.current_vault.poison_for_test();
  for (const char* name : kMaskingCommandNames) {
    SCOPED_TRACE(name);
    EXPECT_EQ(rejected(name, arguments_for_all()), "\"kasa kilidi zehirlenmiş\"");
  }
}

TEST_F(MaskingCommands, SettingsAreReadAndReplacedWholeAndUnknownRulesAreRefused) {
  unlock();
  // Compares the dumped text, so the order of the members is checked as well as their values.
  EXPECT_EQ(resolved("masking_settings_get", Json::object()).dump(), kDefaultSettings);

  // Members in another order and an extra member read as the same settings; the rules come
  // back in ascending key order and the extra member is dropped.
  EXPECT_EQ(resolved("masking_settings_set",
                     {{"settings", Json::parse(R"({"askBeforeSend":false,"theme":"koyu",)"
                                               R"("rules":{"vkn":true,"adres":true},)"
                                               R"("enabled":true})")}}),
            Json(nullptr));
  const std::string saved = R"({"enabled":true,"rules":{"adres":true,"vkn":true},)"
                            R"("askBeforeSend":false})";
  EXPECT_EQ(resolved("masking_settings_get", Json::object()).dump(), saved);

  // "bar" is reported although "foo" comes first in the text: the rules are gone through in
  // ascending key order and the first unknown one is named.
  EXPECT_EQ(
      rejected("masking_settings_set",
               {{"settings", Json::parse(R"({"enabled":true,"askBeforeSend":true,)"
                                         R"("rules":{"tckn":true,"foo":false,"bar":true}})")}}),
      "\"Geçersiz kural kimliği: bar\"");
  // The refused settings also held a valid rule, and none of it was saved.
  EXPECT_EQ(resolved("masking_settings_get", Json::object()).dump(), saved);

  // No rule on: nothing is masked although masking is on.
  EXPECT_EQ(
      resolved("masking_settings_set",
               {{"settings", Json::parse(R"({"enabled":true,"rules":{},"askBeforeSend":true})")}}),
      Json(nullptr));
  EXPECT_EQ(resolved("masking_preview", {{"request", {{"text", "Nehir Tunalı 12345678950"}}}}),
            Json::parse(R"({"masked":"Nehir Tunalı 12345678950","replaced":0,"entries":[]})"));
}

TEST_F(MaskingCommands, StoredSettingsThatDoNotReadFailEveryMaskingUntilSavedAgain) {
  unlock();
  const std::string id = new_conversation("Dava");
  // The text is valid JSON, but "enabled" is a number where true or false is needed, so reading
  // the settings fails.
  run_sql("INSERT INTO settings (key, value) VALUES ('masking', '{\"enabled\":1}')");
  const std::string get_error = rejected("masking_settings_get", Json::object());
  // Makes sure the rejection carries a message, because the comparisons below would also hold
  // between two empty ones.
  EXPECT_NE(get_error, "null");
  // Masking must not fall back to default settings here: preview and commit pass on the same error
  // as reading the settings.
  EXPECT_EQ(rejected("masking_preview", {{"request", {{"text", "Nehir Tunalı"}}}}), get_error);
  EXPECT_EQ(
      rejected("masking_commit", {{"request", {{"conversationId", id}, {"text", "Nehir Tunalı"}}}}),
      get_error);
  EXPECT_EQ(count_rows("messages"), 0);

  // Saving replaces the stored text without needing to read it, which is the way out of this
  // state.
  resolved("masking_settings_set", {{"settings", Json::parse(kDefaultSettings)}});
  EXPECT_EQ(commit(id, "Nehir Tunalı")["masked"], "[KİŞİ_1]");
}

TEST_F(MaskingCommands, DictionaryNamesAreAddedInPlaceAndRemovedByFoldKey) {
  unlock();
  EXPECT_EQ(rejected("dictionary_add", {{"value", "  \t "}, {"kind", "kisi"}}),
            "\"boş ad eklenemez\"");
  resolved("dictionary_add", {{"value", "Nehir Tunalı"}, {"kind", "kisi"}});
  // Gives each name its own time, so that an order by time has no ties.
  clock_.advance(1s);
  // The spaces around the name are dropped, and the kind comes in its object form.
  resolved("dictionary_add", {{"value", " Ali Veli "}, {"kind", {{"tel", nullptr}}}});
  clock_.advance(1s);
  // Differs from the first name only in case, so it updates that entry: spelling and kind change,
  // while its place ahead of "Ali Veli" stays.
  EXPECT_EQ(resolved("dictionary_add", {{"value", "NEHİR TUNALI"}, {"kind", "kurum"}}),
            Json(nullptr));
  EXPECT_EQ(resolved("dictionary_list", Json::object()),
            Json::parse(R"([{"value":"NEHİR TUNALI","kind":"kurum"},)"
                        R"({"value":"Ali Veli","kind":"tel"}])"));

  // Removing a name that is not in the dictionary succeeds and changes nothing.
  EXPECT_EQ(resolved("dictionary_remove", {{"value", "Ayşe Kara"}}), Json(nullptr));
  // Trimmed and folded before the lookup, so this spelling removes "NEHİR TUNALI".
  EXPECT_EQ(resolved("dictionary_remove", {{"value", "  nehir TUNALI "}}), Json(nullptr));
  EXPECT_EQ(resolved("dictionary_list", Json::object()),
            Json::parse(R"([{"value":"Ali Veli","kind":"tel"}])"));
}

TEST_F(MaskingCommands, APartyNameLongerThanTheLimitIsRefusedAndNothingChanges) {
  unlock();
  resolved("dictionary_add", {{"value", "Nehir Tunalı"}, {"kind", "kisi"}});
  const Json before = resolved("dictionary_list", Json::object());
  // Characters, not bytes: "ş" takes two bytes.
  const std::string longest = std::string(kMaxDictionaryNameCharacters - 1, 'a') + "ş";
  const std::string refused = "\"taraf adı en fazla " +
                              std::to_string(kMaxDictionaryNameCharacters) + " karakter olabilir\"";
  // `longest` has exactly the permitted number of characters but one byte more, so one added
  // letter is the first length refused.
  EXPECT_EQ(rejected("dictionary_add", {{"value", longest + "a"}, {"kind", "kisi"}}), refused);
  // A stored name whose longer spelling is refused keeps its own.
  EXPECT_EQ(rejected("dictionary_add",
                     {{"value", "Nehir Tunalı" + std::string(kMaxDictionaryNameCharacters, 'x')},
                      {"kind", "kurum"}}),
            refused);
  EXPECT_EQ(resolved("dictionary_list", Json::object()), before);
  EXPECT_EQ(count_rows("dictionary"), 1);

  // The white space around a name is not stored, so it does not count.
  resolved("dictionary_add", {{"value", "  " + longest + "\n"}, {"kind", "kurum"}});
  // The name with its surrounding spaces is over the limit, yet it is accepted as a second row.
  EXPECT_EQ(count_rows("dictionary"), 2);
  EXPECT_EQ(resolved("masking_preview", {{"request", {{"text", longest + " geldi"}}}})["masked"],
            Json("[KURUM_1] geldi"));
}

TEST_F(MaskingCommands, EveryDictionaryChangeIsMaskedAtTheNextCall) {
  // The compiled dictionary is kept between calls; adding, removing, locking and opening the
  // vault again must each be seen by the next masking.
  unlock();
  // Names no conversation, so numbering starts from 1 at each call and the result depends on the
  // dictionary alone.
  const auto preview = [&] {
    return resolved("masking_preview", {{"request", {{"text", "zeytin ve incir"}}}})["masked"];
  };
  // The baseline: no pattern finds these lower-case words, so later placeholders can come only
  // from the dictionary.
  EXPECT_EQ(preview(), Json("zeytin ve incir"));
  resolved("dictionary_add", {{"value", "zeytin"}, {"kind", "kurum"}});
  EXPECT_EQ(preview(), Json("[KURUM_1] ve incir"));
  resolved("dictionary_add", {{"value", "incir"}, {"kind", "kisi"}});
  // Each kind counts for itself, so both placeholders carry the number 1.
  EXPECT_EQ(preview(), Json("[KURUM_1] ve [KİŞİ_1]"));
  // Removal folds the case, including the Turkish "İ", so the capitals match the stored "zeytin".
  resolved("dictionary_remove", {{"value", "ZEYTİN"}});
  EXPECT_EQ(preview(), Json("zeytin ve [KİŞİ_1]"));
  // Behind the commands' back, then locked and opened: the vault's own names count.
  run_sql("DELETE FROM dictionary");
  // The SQL above does not go through a dictionary command, so closing and opening the vault is
  // what must discard the compiled names.
  lock();
  unlock();
  EXPECT_EQ(preview(), Json("zeytin ve incir"));
}

TEST_F(MaskingCommands, DictionaryNamesAreMaskedAsTheirKind) {
  unlock();
  // Lower case: no pattern finds it, only the dictionary does.
  resolved("dictionary_add", {{"value", "zeytin bahçesi"}, {"kind", "kurum"}});
  // The match ignores case and the doubled space, while "real" keeps the text's own spelling and
  // not the dictionary's.
  EXPECT_EQ(
      resolved("masking_preview", {{"request", {{"text", "dosya Zeytin  bahçesi ile ilgili"}}}}),
      Json::parse(R"({"masked":"dosya [KURUM_1] ile ilgili","replaced":1,"entries":[)"
                  R"({"token":"[KURUM_1]","real":"Zeytin  bahçesi","kind":"kurum",)"
                  R"("kindLabel":"KURUM"}]})"));
}

TEST_F(MaskingCommands, PreviewNumbersFromTheTableAndWritesNothing) {
  unlock();
  const Json without_id = {{"request", {{"text", kLetter}}}};
  const Json expected = {{"masked", kMaskedLetter}, {"replaced", 6}, {"entries", letter_entries()}};
  EXPECT_EQ(resolved("masking_preview", without_id), expected);
  // A preview that stored its placeholders or moved a counter on would show different numbers the
  // second time.
  EXPECT_EQ(resolved("masking_preview", without_id), expected) << "the same placeholders again";

  const std::string id = new_conversation("Dava");
  // Puts in number 3 without 1 and 2, to tell "highest plus one" apart from "first free number".
  with_vault([&](Vault& vault) {
    const std::vector<MaskEntry> stored = {
        make_mask_entry("[KİŞİ_3]", "Ayşe Kara", EntityKind::Kisi)};
    ASSERT_TRUE(add_mask_entries(vault, clock_, id, stored).has_value());
  });
  const Json with_id = {
      {"request", {{"conversationId", id}, {"text", "Nehir Tunalı ile Ayşe Kara"}}}};
  // Ayşe Kara is known and keeps 3; Nehir Tunalı is new and gets 3 + 1 = 4, although 1 and 2 are
  // unused. The entries list 3 before 4, the reverse of their order in the text.
  const Json numbered = {
      {"masked", "[KİŞİ_4] ile [KİŞİ_3]"},
      {"replaced", 2},
      {"entries", {person("[KİŞİ_3]", "Ayşe Kara"), person("[KİŞİ_4]", "Nehir Tunalı")}}};
  EXPECT_EQ(resolved("masking_preview", with_id), numbered);
  EXPECT_EQ(resolved("masking_preview", with_id), numbered);

  // [KİŞİ_4] appeared in both previews but is not in the table.
  EXPECT_EQ(mapping(id), Json::array({person("[KİŞİ_3]", "Ayşe Kara")}));
  EXPECT_EQ(count_rows("mask_entries"), 1);
  EXPECT_EQ(count_rows("messages"), 0);
}

TEST_F(MaskingCommands, CommitStoresTheMessageAndItsPlaceholdersOnce) {
  unlock();
  const std::string id = new_conversation("Dava");
  const Json expected = {{"masked", kMaskedLetter}, {"replaced", 6}, {"entries", letter_entries()}};
  EXPECT_EQ(commit(id, kLetter), expected);
  clock_.advance(1s);
  // The names are already in the table, so the second commit reuses their placeholders and still
  // reports all five entries.
  EXPECT_EQ(commit(id, kLetter), expected) << "the second answer equals the first";

  const Json stored = messages(id);
  ASSERT_EQ(stored.size(), 2u);
  // Both forms are stored: the text as the user wrote it and the masked one in sentContent.
  for (const Json& message : stored) {
    EXPECT_EQ(message["role"], "user");
    EXPECT_EQ(message["content"], kLetter);
    EXPECT_EQ(message["sentContent"], kMaskedLetter);
  }
  // Five entries after two commits, not ten.
  EXPECT_EQ(mapping(id), letter_entries());
  EXPECT_EQ(resolved("masking_unmask", {{"conversationId", id}, {"text", kMaskedLetter}}),
            kUnmaskedLetter);
}

TEST_F(MaskingCommands, PlaceholdersStayWithinAConversationAndDifferBetweenConversations) {
  unlock();
  const std::string first = new_conversation("Birinci dava");
  const std::string second = new_conversation("İkinci dava");
  // The conversation is a pointer to one of the two ids above, so the table of steps can switch
  // between them.
  struct Step {
    const std::string* conversation;
    const char* text;
    const char* masked;
  };
  // The two conversations meet the same people in opposite order, so each person gets a different
  // number in each. The fourth step also writes the name in capitals with three spaces and must
  // still find [KİŞİ_1].
  const Step steps[] = {
      {&first, "Nehir Tunalı geldi.", "[KİŞİ_1] geldi."},
      {&second, "Ayşe Kara aradı.", "[KİŞİ_1] aradı."},
      {&first, "Ayşe Kara aradı.", "[KİŞİ_2] aradı."},
      {&first, "NEHİR   TUNALI ve Ayşe Kara yazdı.", "[KİŞİ_1] ve [KİŞİ_2] yazdı."},
      {&second, "Nehir Tunalı geldi.", "[KİŞİ_2] geldi."},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.text);
    EXPECT_EQ(commit(*step.conversation, step.text)["masked"], step.masked);
    clock_.advance(1s);
  }
  EXPECT_EQ(mapping(first),
            Json::array({person("[KİŞİ_1]", "Nehir Tunalı"), person("[KİŞİ_2]", "Ayşe Kara")}));
  EXPECT_EQ(mapping(second),
            Json::array({person("[KİŞİ_1]", "Ayşe Kara"), person("[KİŞİ_2]", "Nehir Tunalı")}));

  // [KİŞİ_9] is in neither table, and [KISI_1] is spelled without the Turkish letters, so both
  // stay as they are.
  const std::string reply = "[KİŞİ_2] ile [KİŞİ_1] görüştü; [KİŞİ_9] ve [KISI_1] bilinmiyor.";
  // The same reply gives the names in opposite order for the two conversations, which is why
  // unmasking needs the conversation's id.
  EXPECT_EQ(resolved("masking_unmask", {{"conversationId", first}, {"text", reply}}),
            "Ayşe Kara ile Nehir Tunalı görüştü; [KİŞİ_9] ve [KISI_1] bilinmiyor.");
  EXPECT_EQ(resolved("masking_unmask", {{"conversationId", second}, {"text", reply}}),
            "Nehir Tunalı ile Ayşe Kara görüştü; [KİŞİ_9] ve [KISI_1] bilinmiyor.");
}

TEST_F(MaskingCommands, AConversationWithoutATableMapsAndUnmasksNothing) {
  unlock();
  const std::string id = new_conversation("Dava");
  // An existing conversation without placeholders and an id with no conversation are answered
  // alike, with no error.
  for (const std::string& conversation : {id, std::string(kMissingId)}) {
    SCOPED_TRACE(conversation);
    EXPECT_EQ(mapping(conversation), Json::array());
    EXPECT_EQ(
        resolved("masking_unmask", {{"conversationId", conversation}, {"text", "[KİŞİ_1] geldi"}}),
        "[KİŞİ_1] geldi");
  }
}

TEST_F(MaskingCommands, WithMaskingOffTheMessageIsSentAsWritten) {
  unlock();
  const std::string id = new_conversation("Dava");
  // The rules for names and identity numbers are on, so it is the main switch alone that stops the
  // masking.
  resolved("masking_settings_set",
           {{"settings", Json::parse(R"({"enabled":false,"rules":{"kisi":true,"tckn":true},)"
                                     R"("askBeforeSend":true})")}});
  const std::string text = "Nehir Tunalı 12345678950";
  EXPECT_EQ(commit(id, text), Json::parse(R"({"masked":"Nehir Tunalı 12345678950","replaced":0,)"
                                          R"("entries":[]})"));
  const Json stored = messages(id);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["content"], text);
  // sentContent is filled even without masking and equals what the user wrote.
  EXPECT_EQ(stored[0]["sentContent"], text);
  EXPECT_EQ(mapping(id), Json::array());
}

TEST_F(MaskingCommands, CommitToNoConversationFailsOnTheMessageAndStoresNothing) {
  unlock();
  // The letter has findings, so both a message and placeholders were due to be written. The
  // missing conversation fails the foreign key and neither remains.
  EXPECT_EQ(rejected("masking_commit",
                     {{"request", {{"conversationId", kMissingId}, {"text", kLetter}}}}),
            "\"Veritabanı hatası: FOREIGN KEY constraint failed\"");
  EXPECT_EQ(count_rows("messages"), 0);
  EXPECT_EQ(count_rows("mask_entries"), 0);
}

// A failed write of a placeholder once left the message stored with a sent form naming
// placeholders the table did not hold; the next message could then give one of them to another
// person, and a reply was unmasked to the wrong name.
TEST_F(MaskingCommands, AFailedCommitStoresNeitherTheMessageNorAnyOfItsPlaceholders) {
  // Each case injects a failure at another point of one commit through a temporary trigger, which
  // belongs to the connection and is not stored in the vault file.
  struct Case {
    const char* label;
    const char* trigger;  // created on the vault's connection for the one commit
  };
  // One placeholder is stored beforehand and the letter brings five new ones. With ">= 2" the
  // first new one goes in at a count of 1 and the second is refused; ">= 3" and ">= 4" refuse the
  // third and fourth. In SQLite, ABORT undoes the failing statement and leaves the transaction
  // open, ROLLBACK ends the transaction at once, and FAIL keeps what the statement had already
  // changed. The commit has to clean up after all three.
  const Case cases[] = {
      {"the first placeholder is refused",
       "CREATE TEMP TRIGGER injected BEFORE INSERT ON main.mask_entries "
       "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"},
      {"a later placeholder is refused after others went in",
       "CREATE TEMP TRIGGER injected BEFORE INSERT ON main.mask_entries "
       "WHEN (SELECT count(*) FROM main.mask_entries WHERE conversation_id = NEW.conversation_id)"
       " >= 2 BEGIN SELECT RAISE(ABORT, 'injected failure'); END"},
      {"the database ends the transaction itself",
       "CREATE TEMP TRIGGER injected BEFORE INSERT ON main.mask_entries "
       "WHEN (SELECT count(*) FROM main.mask_entries WHERE conversation_id = NEW.conversation_id)"
       " >= 3 BEGIN SELECT RAISE(ROLLBACK, 'injected failure'); END"},
      {"a failing statement keeps its own earlier work",
       "CREATE TEMP TRIGGER injected BEFORE INSERT ON main.mask_entries "
       "WHEN (SELECT count(*) FROM main.mask_entries WHERE conversation_id = NEW.conversation_id)"
       " >= 4 BEGIN SELECT RAISE(FAIL, 'injected failure'); END"},
      {"the conversation's time cannot be moved after the message went in",
       "CREATE TEMP TRIGGER injected BEFORE UPDATE ON main.conversations "
       "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"},
  };
  unlock();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The cases share one vault, so each takes a new conversation; the triggers count rows per
    // conversation for the same reason.
    const std::string id = new_conversation("Dava");
    // Runs before the trigger exists and gives the conversation its one known placeholder.
    EXPECT_EQ(commit(id, "Ayşe Kara aradı.")["masked"], "[KİŞİ_1] aradı.");
    clock_.advance(1s);

    run_sql(c.trigger);
    // The injected error reaches the caller even when the database has already ended the
    // transaction, so cleaning up must not replace it with an error of its own.
    EXPECT_EQ(
        rejected("masking_commit", {{"request", {{"conversationId", id}, {"text", kLetter}}}}),
        "\"Veritabanı hatası: injected failure\"");
    // Removed before the retry below, which has to succeed, and before the next case creates a
    // trigger of the same name.
    run_sql("DROP TRIGGER IF EXISTS temp.injected");

    const Json stored = messages(id);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["content"], "Ayşe Kara aradı.");
    EXPECT_EQ(mapping(id), Json::array({person("[KİŞİ_1]", "Ayşe Kara")}));
    // An open transaction would not show in the rows read above, since the same connection sees
    // its own uncommitted state.
    with_vault([](Vault& vault) {
      EXPECT_FALSE(vault.connection().in_transaction()) << "the transaction was left open";
    });

    // The same message again numbers on from what the table really holds, and every sent form
    // unmasks to its own values.
    clock_.advance(1s);
    const Json again = commit(id, kLetter);
    // [KİŞİ_1] still belongs to Ayşe Kara, so Nehir Tunalı gets 2. The other kinds start at 1,
    // which shows that the failed attempt used up no numbers.
    EXPECT_EQ(again["masked"],
              "Sayın [KİŞİ_2], [TCKN_1] kimlik numaralı müvekkilimiz [KURUM_1] adına [ESAS_1] Esas "
              "sayılı dosyada [KİŞİ_2] ile birlikte [TEL_1] numarasından ulaşılabilir.");
    // Ayşe Kara plus the five placeholders of the letter.
    EXPECT_EQ(mapping(id).size(), 6u);
    const Json after = messages(id);
    ASSERT_EQ(after.size(), 2u);
    const char* unmasked[] = {"Ayşe Kara aradı.", kUnmaskedLetter};
    // Both messages are unmasked with the final table, so a placeholder given to a second person
    // would show up as a wrong name.
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(
          resolved("masking_unmask", {{"conversationId", id}, {"text", after[i]["sentContent"]}}),
          unmasked[i]);
    }
  }
}

TEST_F(MaskingCommands, ArgumentsThatDoNotDecodeAreRefusedBeforeTheBodyRuns) {
  unlock();
  const std::string id = new_conversation("Dava");
  struct Case {
    const char* command;
    Json arguments;
    const char* key;  // the argument the refusal names
  };
  // Where both arguments are wrong, as with value 5 and kind "x", the refusal names "value".
  // Faults inside an object are reported under the argument that holds it, such as "request".
  const Case cases[] = {
      {"dictionary_add", {{"value", "Ali Veli"}, {"kind", "KISI"}}, "kind"},
      {"dictionary_add", {{"value", "Ali Veli"}, {"kind", "kişi"}}, "kind"},
      {"dictionary_add", {{"value", "Ali Veli"}, {"kind", {{"kisi", 1}}}}, "kind"},
      {"dictionary_add",
       {{"value", "Ali Veli"}, {"kind", {{"kisi", nullptr}, {"tel", nullptr}}}},
       "kind"},
      {"dictionary_add", {{"value", "Ali Veli"}, {"kind", nullptr}}, "kind"},
      {"dictionary_add", {{"value", "Ali Veli"}}, "kind"},
      {"dictionary_add", {{"value", 5}, {"kind", "x"}}, "value"},
      {"dictionary_remove", {{"name", "Ali Veli"}}, "value"},
      {"masking_preview", {{"request", "Ali Veli"}}, "request"},
      {"masking_preview", {{"request", {{"conversationId", id}}}}, "request"},
      {"masking_preview", {{"request", {{"conversationId", 7}, {"text", "x"}}}}, "request"},
      {"masking_commit", {{"request", nullptr}}, "request"},
      {"masking_commit", {{"request", {{"conversation_id", id}, {"text", 1}}}}, "request"},
      {"masking_settings_set",
       {{"settings", Json::parse(R"({"enabled":true,"rules":{}})")}},
       "settings"},
      {"masking_settings_set",
       {{"settings", Json::parse(R"({"enabled":"evet","rules":{},"askBeforeSend":true})")}},
       "settings"},
      {"masking_settings_set",
       {{"settings", Json::parse(R"({"enabled":true,"rules":{"kisi":1},"askBeforeSend":true})")}},
       "settings"},
      {"masking_unmask", {{"conversationId", id}}, "text"},
      {"mapping_table", {{"conversation_id", id}}, "conversationId"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.arguments.dump());
    const std::string text = rejected(c.command, c.arguments);
    // Checks just that the command and the argument are named, leaving the rest of the wording
    // free.
    EXPECT_NE(text.find(c.command), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("argument ") + c.key), std::string::npos) << text;
  }
  // The vault was open all along, so a body that ran could have left a name, new settings or a
  // message behind.
  EXPECT_EQ(resolved("dictionary_list", Json::object()), Json::array());
  EXPECT_EQ(resolved("masking_settings_get", Json::object()), Json::parse(kDefaultSettings));
  EXPECT_EQ(count_rows("messages"), 0);

  // The accepted shapes reach the bodies.
  EXPECT_EQ(resolved("masking_preview", {{"request", {{"conversationId", nullptr}, {"text", ""}}}}),
            Json::parse(R"({"masked":"","replaced":0,"entries":[]})"));
  // The object form is accepted as input, but the list gives the kind back as a plain name.
  resolved("dictionary_add", {{"value", "Çınar"}, {"kind", {{"kurum", nullptr}}}});
  EXPECT_EQ(resolved("dictionary_list", Json::object()),
            Json::parse(R"([{"value":"Çınar","kind":"kurum"}])"));
}

}  // namespace
}  // namespace mirvak
