#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/white_space.h"
#include "masking/placeholders.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/vault_test_support.h"
#include "vault/stores/conversations_store.h"
#include "vault/stores/dictionary_store.h"
#include "vault/stores/mask_entries_store.h"
#include "vault/stores/masking_context_store.h"
#include "vault/stores/settings_store.h"

namespace mirvak {
namespace {

using namespace std::chrono_literals;
using vault_test::column_texts;
using vault_test::integer_of;
using vault_test::run_sql;

// 1700000000 s after the epoch and the seconds after it, as `date -u -d @1700000000` writes them.
constexpr const char* kStart = "2023-11-14T22:13:20+00:00";
constexpr const char* kStartPlus1 = "2023-11-14T22:13:21+00:00";
constexpr const char* kStartPlus2 = "2023-11-14T22:13:22+00:00";

// A clock that moves one second on after every reading, so each stored time shows which reading
// it came from.
class SteppingClock final : public Clock {
 public:
  // Answers the time before the step: the first reading is 22:13:20, the second 22:13:21.
  UtcTime now() const override {
    const UtcTime time = next_;
    next_ += 1s;
    return time;
  }

 private:
  // Mutable because now() is const in the interface, yet each reading has to move the time on.
  mutable UtcTime next_ = UtcTime(std::chrono::seconds(1'700'000'000));
};

class MaskStore : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so tests can use vault() without
  // checking it. The conversation comes last because creating it needs the open vault.
  void SetUp() override {
    auto created = Vault::create(dir_.path() / "vault.db", vault_test::vault_key(5));
    ASSERT_TRUE(created.has_value()) << ::testing::PrintToString(created.error());
    vault_.emplace(std::move(*created));
    conversation_ = new_conversation("Dava");
  }

  Vault& vault() { return *vault_; }

  // ASSERT returns without a value and cannot be used in a function that returns one. The helpers
  // with a result therefore use EXPECT and hand back an empty value, and the test goes on after
  // the recorded failure.
  std::string new_conversation(std::string_view title) {
    auto id = create_conversation(vault(), clock_, title);
    EXPECT_TRUE(id.has_value()) << ::testing::PrintToString(id.error());
    return id ? *id : std::string();
  }

  std::vector<MaskEntry> loaded(const std::string& conversation) {
    auto session = load_mask_entries(vault(), conversation);
    EXPECT_TRUE(session.has_value()) << ::testing::PrintToString(session.error());
    return session ? session->entries() : std::vector<MaskEntry>{};
  }

  // A failed ASSERT here leaves only this helper; the calling test still continues.
  void add(const std::string& conversation, const std::vector<MaskEntry>& entries) {
    auto added = add_mask_entries(vault(), clock_, conversation, entries);
    ASSERT_TRUE(added.has_value()) << ::testing::PrintToString(added.error());
  }

  // Every stored placeholder row of the conversation, as "token|real|key|kind|time".
  std::vector<std::string> entry_rows(const std::string& conversation) {
    // In SQL, joining with NULL gives NULL, so the text of a row comes out whole only if all five
    // columns are filled. Ordering by id shows the order of insertion.
    auto statement = vault().connection().prepare(
        "SELECT token || '|' || real_value || '|' || real_key || '|' || kind || '|' || created_at"
        " FROM mask_entries WHERE conversation_id = ?1 ORDER BY id");
    EXPECT_TRUE(statement.has_value());
    std::vector<std::string> rows;
    if (!statement || !statement->bind_text(1, conversation)) return rows;
    // step() answers true while there is a row and false at the end. An error ends the loop as
    // well, after EXPECT has recorded it.
    for (;;) {
      auto row = statement->step();
      EXPECT_TRUE(row.has_value());
      if (!row || !*row) return rows;
      auto text = statement->column_text(0);
      // The marker holds the row's place, so an unreadable row shows up in the comparison and does
      // not vanish from it.
      rows.push_back(text ? *text : "<error>");
    }
  }

  std::vector<DictionaryEntry> dictionary() {
    auto entries = list_dictionary(vault());
    EXPECT_TRUE(entries.has_value()) << ::testing::PrintToString(entries.error());
    return entries ? *entries : std::vector<DictionaryEntry>{};
  }

  void add_name(std::string_view value, EntityKind kind) {
    auto added = add_dictionary_entry(vault(), clock_, value, kind);
    ASSERT_TRUE(added.has_value()) << ::testing::PrintToString(added.error());
  }

  std::vector<std::string> dictionary_rows() {
    return column_texts(vault(),
                        "SELECT value || '|' || value_key || '|' || kind || '|' || created_at"
                        " FROM dictionary ORDER BY id");
  }

  // Declared before the vault and so destroyed after it: the vault is closed while its folder
  // still exists.
  testing::TempDir dir_;
  testing::TestClock clock_;
  // Optional because a vault comes only from Vault::create, whose result SetUp moves in.
  std::optional<Vault> vault_;
  std::string conversation_;
};

// --- the placeholder table ---

TEST_F(MaskStore, LoadingGivesTheRowsInInsertionOrderAndSkipsUnknownKinds) {
  // Loading does not tell an unknown conversation from one without rows: both give an empty
  // session and no error.
  EXPECT_TRUE(loaded(conversation_).empty()) << "a conversation without rows";
  EXPECT_TRUE(loaded("00000000-0000-4000-8000-000000000000").empty()) << "no such conversation";

  const std::string other = new_conversation("Başka");
  // Ids out of the order of the tokens, one kind in capitals, one unknown kind, one row of
  // another conversation.
  run_sql(vault(),
          "INSERT INTO mask_entries (id, conversation_id, token, real_value, real_key, kind, "
          "created_at) VALUES "
          "(9, '" +
              conversation_ +
              "', '[KİŞİ_7]', 'Ali Veli', 'ali veli', 'kisi', 'x'),"
              "(2, '" +
              conversation_ +
              "', '[KİŞİ_1]', 'Nehir Tunalı', 'nehir tunalı', 'kisi', 'x'),"
              "(5, '" +
              conversation_ +
              "', '[TCKN_1]', '12345678950', '12345678950', 'tckn', 'x'),"
              "(3, '" +
              conversation_ +
              "', '[KİŞİ_9]', 'Ayşe Kara', 'ayşe kara', 'KISI', 'x'),"
              "(4, '" +
              conversation_ +
              "', '[ADRES_1]', 'Gül Sok.', 'gül sok.', 'address', 'x'),"
              "(1, '" +
              other + "', '[KİŞİ_1]', 'Can Er', 'can er', 'kisi', 'x')");

  auto session = load_mask_entries(vault(), conversation_);
  ASSERT_TRUE(session.has_value()) << ::testing::PrintToString(session.error());
  // The rows come back by id, 2, 5, 9, although the statement lists 9 first. The third text is not
  // a column of the table but follows from the kind. "KISI" is skipped like "address", so kind
  // names must match exactly, including their case.
  const std::vector<MaskEntry> expected = {
      {"[KİŞİ_1]", "Nehir Tunalı", "KİŞİ ADI", EntityKind::Kisi},
      {"[TCKN_1]", "12345678950", "T.C. KİMLİK NO", EntityKind::Tckn},
      {"[KİŞİ_7]", "Ali Veli", "KİŞİ ADI", EntityKind::Kisi},
  };
  EXPECT_EQ(session->entries(), expected);
  // The counters come from the loaded tokens only: the skipped "[KİŞİ_9]" counts for nothing.
  EXPECT_EQ(session->counter(EntityKind::Kisi), 7u);
  // A counter follows the number inside the token and not the count of rows: two loaded names gave
  // 7 above. A kind without loaded rows stands at 0.
  EXPECT_EQ(session->counter(EntityKind::Tckn), 1u);
  EXPECT_EQ(session->counter(EntityKind::Adres), 0u);
  // A skipped row cannot be turned back either: its token has no real value in the session.
  EXPECT_EQ(session->real_for_token("[KİŞİ_9]"), std::nullopt);

  // The same token stands for another person here, so a token means something only together with
  // its conversation.
  EXPECT_EQ(loaded(other),
            (std::vector<MaskEntry>{{"[KİŞİ_1]", "Can Er", "KİŞİ ADI", EntityKind::Kisi}}));
}

TEST_F(MaskStore, AddingStoresEachEntryWithItsFoldKeyKindAndOwnTime) {
  // The conversation was created with the fixture's clock, so the first entry gets the first
  // reading of this one.
  SteppingClock clock;
  const std::vector<MaskEntry> entries = {
      make_mask_entry("[KİŞİ_1]", "NEHİR  Tunalı", EntityKind::Kisi),
      make_mask_entry("[KİŞİ_2]", "IŞIK Yılmaz", EntityKind::Kisi),
      make_mask_entry("[TEL_1]", "0212 000 00 00", EntityKind::Tel),
  };
  // The clock is read anew for each entry. With one reading for the whole call, all three rows
  // would carry the same time.
  auto added = add_mask_entries(vault(), clock, conversation_, entries);
  ASSERT_TRUE(added.has_value()) << ::testing::PrintToString(added.error());

  // The keys by the Turkish rules: İ lowers to i and I to ı; white space runs become one blank.
  EXPECT_EQ(entry_rows(conversation_),
            (std::vector<std::string>{
                std::string("[KİŞİ_1]|NEHİR  Tunalı|nehir tunalı|kisi|") + kStart,
                std::string("[KİŞİ_2]|IŞIK Yılmaz|ışık yılmaz|kisi|") + kStartPlus1,
                std::string("[TEL_1]|0212 000 00 00|0212 000 00 00|tel|") + kStartPlus2,
            }));
  // Only the key is folded. The real value comes back exactly as given, with the two blanks in
  // "NEHİR  Tunalı", so unmasking can restore the original text.
  EXPECT_EQ(loaded(conversation_), entries);
}

TEST_F(MaskStore, AddingNothingTouchesNoTable) {
  // An unknown conversation would fail on its foreign key if anything were inserted.
  auto added = add_mask_entries(vault(), clock_, "no-such-conversation", {});
  EXPECT_TRUE(added.has_value()) << ::testing::PrintToString(added.error());
  EXPECT_EQ(integer_of(vault(), "SELECT count(*) FROM mask_entries"), 0);
}

TEST_F(MaskStore, AStoredTokenIsSkippedWithinItsConversationOnly) {
  add(conversation_, {make_mask_entry("[KİŞİ_1]", "Nehir Tunalı", EntityKind::Kisi)});
  const std::string other = new_conversation("Başka");

  // The first entry meets a stored token and is passed over without an error; the second, in the
  // same call, is still stored.
  add(conversation_, {make_mask_entry("[KİŞİ_1]", "Ayşe Kara", EntityKind::Kisi),
                      make_mask_entry("[KİŞİ_2]", "Ali Veli", EntityKind::Kisi)});
  add(other, {make_mask_entry("[KİŞİ_1]", "Ayşe Kara", EntityKind::Kisi)});

  // The first value stored under a token wins. "Ayşe Kara" has no entry in this conversation, and
  // the call still reported success.
  EXPECT_EQ(loaded(conversation_),
            (std::vector<MaskEntry>{{"[KİŞİ_1]", "Nehir Tunalı", "KİŞİ ADI", EntityKind::Kisi},
                                    {"[KİŞİ_2]", "Ali Veli", "KİŞİ ADI", EntityKind::Kisi}}));
  EXPECT_EQ(loaded(other),
            (std::vector<MaskEntry>{{"[KİŞİ_1]", "Ayşe Kara", "KİŞİ ADI", EntityKind::Kisi}}));
}

TEST_F(MaskStore, AStoredValueUnderAnotherTokenFailsAndKeepsTheEntriesBeforeIt) {
  // This row is what the second entry below collides with. That entry has another token and
  // another kind, so the clash comes from the folded value alone: "NEHİR TUNALI" and "Nehir
  // Tunalı" both give "nehir tunalı".
  add(conversation_, {make_mask_entry("[KİŞİ_1]", "Nehir Tunalı", EntityKind::Kisi)});

  // The same value in other capitals folds to the stored key; the entry before it is stored.
  auto added = add_mask_entries(vault(), clock_, conversation_,
                                std::vector<MaskEntry>{
                                    make_mask_entry("[TCKN_1]", "12345678950", EntityKind::Tckn),
                                    make_mask_entry("[KURUM_1]", "NEHİR TUNALI", EntityKind::Kurum),
                                    make_mask_entry("[KİŞİ_2]", "Ali Veli", EntityKind::Kisi),
                                });
  // Unlike a repeated token, which is skipped in silence, a repeated value under a new token is an
  // error.
  ASSERT_FALSE(added.has_value());
  // SQLite's wording for a broken UNIQUE constraint names the table's columns.
  EXPECT_EQ(added.error(),
            AppError::database(
                "UNIQUE constraint failed: mask_entries.conversation_id, mask_entries.real_key"));
  // The call is not all or nothing: "[TCKN_1]" before the clash stays, while "[KİŞİ_2]" after it
  // is never reached. A caller that gets this error must not assume that the table is unchanged.
  EXPECT_EQ(column_texts(vault(), "SELECT token FROM mask_entries ORDER BY id"),
            (std::vector<std::string>{"[KİŞİ_1]", "[TCKN_1]"}));
}

TEST_F(MaskStore, AddingToNoConversationFailsOnItsForeignKey) {
  // SQLite checks foreign keys only when the connection has this turned on, so the error also
  // shows that the vault's connection does.
  auto added = add_mask_entries(
      vault(), clock_, "no-such-conversation",
      std::vector<MaskEntry>{make_mask_entry("[KİŞİ_1]", "Ali Veli", EntityKind::Kisi)});
  ASSERT_FALSE(added.has_value());
  EXPECT_EQ(added.error(), AppError::database("FOREIGN KEY constraint failed"));
  EXPECT_EQ(integer_of(vault(), "SELECT count(*) FROM mask_entries"), 0);
}

TEST_F(MaskStore, EntriesGoWithTheirConversation) {
  add(conversation_, {make_mask_entry("[KİŞİ_1]", "Nehir Tunalı", EntityKind::Kisi)});
  ASSERT_TRUE(delete_conversation(vault(), conversation_).has_value());
  // Counts the whole table, so an entry that lost its conversation would be noticed too.
  EXPECT_EQ(integer_of(vault(), "SELECT count(*) FROM mask_entries"), 0);
}

// --- the party-name dictionary ---

TEST_F(MaskStore, ANameIsStoredTrimmedUnderItsFoldKeyAndListedOldestFirst) {
  SteppingClock clock;
  // Outer blanks go (a no-break space too), inner ones stay; the key joins the words by one blank.
  ASSERT_TRUE(add_dictionary_entry(vault(), clock, "  Nehir   Tunalı \u00a0", EntityKind::Kisi));
  ASSERT_TRUE(add_dictionary_entry(vault(), clock, "Çınar Tekstil A.Ş.", EntityKind::Kurum));

  // The first column keeps the three inner blanks of the typed name, while the key beside it has
  // one.
  EXPECT_EQ(dictionary_rows(),
            (std::vector<std::string>{
                std::string("Nehir   Tunalı|nehir tunalı|kisi|") + kStart,
                std::string("Çınar Tekstil A.Ş.|çınar tekstil a.ş.|kurum|") + kStartPlus1,
            }));
  // The list hands out the stored spelling and not the key.
  EXPECT_EQ(dictionary(),
            (std::vector<DictionaryEntry>{{"Nehir   Tunalı", EntityKind::Kisi},
                                          {"Çınar Tekstil A.Ş.", EntityKind::Kurum}}));
}

TEST_F(MaskStore, ReAddingANameReplacesItsSpellingAndKindInItsPlace) {
  struct Case {
    const char* label;
    const char* spelling;
    bool replaces;  // false: a name of its own
  };
  const Case cases[] = {
      {"capitals with dotted İ", "NEHİR TUNALI", true},
      {"lower case and doubled blank", "nehir  tunalı", true},
      {"tab and line break around", "\tNehir Tunalı\n", true},
      // Turkish capital I lowers to dotless ı: "nehır" is another name.
      {"capitals with dotless I", "NEHIR TUNALI", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // SetUp runs once for the test and not for each case, so the names of the case before have to
    // go first.
    run_sql(vault(), "DELETE FROM dictionary");
    // A new clock for each case, so that its first name again gets kStart.
    SteppingClock clock;
    ASSERT_TRUE(add_dictionary_entry(vault(), clock, "Nehir Tunalı", EntityKind::Kisi));
    ASSERT_TRUE(add_dictionary_entry(vault(), clock, "Ali Veli", EntityKind::Kisi));
    // Added as Kurum while the stored name is Kisi, so a replacement shows in the kind as well as
    // in the spelling.
    ASSERT_TRUE(add_dictionary_entry(vault(), clock, c.spelling, EntityKind::Kurum));

    // Only the ends are trimmed: "nehir  tunalı" is expected with its two inner blanks.
    const std::string trimmed(trim_white_space(c.spelling));
    if (c.replaces) {
      // The list is ordered by time, so the name stays in front only because its first time is
      // kept. With the time of the third call it would move behind "Ali Veli".
      EXPECT_EQ(dictionary(), (std::vector<DictionaryEntry>{{trimmed, EntityKind::Kurum},
                                                            {"Ali Veli", EntityKind::Kisi}}));
      // The first time stays.
      EXPECT_EQ(column_texts(vault(), "SELECT created_at FROM dictionary ORDER BY created_at"),
                (std::vector<std::string>{kStart, kStartPlus1}));
    } else {
      // A name with a new key gets a row of its own with the latest time and so comes last; the
      // stored name keeps its spelling and kind.
      EXPECT_EQ(dictionary(), (std::vector<DictionaryEntry>{{"Nehir Tunalı", EntityKind::Kisi},
                                                            {"Ali Veli", EntityKind::Kisi},
                                                            {trimmed, EntityKind::Kurum}}));
    }
  }
}

TEST_F(MaskStore, ABlankNameIsRefusedAndNothingIsWritten) {
  // The last text holds a no-break space, an em space and an ideographic space, so blank is meant
  // in the Unicode sense and not just for ASCII.
  const char* blanks[] = {"", " ", "   ", "\t\n", "\u00a0\u2003\u3000"};
  for (const char* blank : blanks) {
    SCOPED_TRACE(::testing::PrintToString(std::string(blank)));
    auto added = add_dictionary_entry(vault(), clock_, blank, EntityKind::Kisi);
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(added.error(), AppError::other("boş ad eklenemez"));
  }
  // Checked once after the loop: a row written by any of the refused calls would still be there.
  EXPECT_EQ(integer_of(vault(), "SELECT count(*) FROM dictionary"), 0);
}

TEST_F(MaskStore, RemovingFindsTheNameByItsFoldKey) {
  add_name("Nehir Tunalı", EntityKind::Kisi);
  add_name("Ali Veli", EntityKind::Kisi);

  struct Case {
    const char* label;
    const char* value;
    // What remains after this case and all cases before it. The cases share one dictionary, so
    // their order matters.
    std::vector<DictionaryEntry> left;
  };
  // "ALI VELI" folds to "alı velı" and so misses the stored "ali veli", while "ALİ   VELİ" finds
  // it. Removing an absent name succeeds and changes nothing, so a removal can be repeated.
  const Case cases[] = {
      {"a name not stored",
       "Ayşe Kara",
       {{"Nehir Tunalı", EntityKind::Kisi}, {"Ali Veli", EntityKind::Kisi}}},
      {"dotless capitals fold to another name",
       "ALI VELI",
       {{"Nehir Tunalı", EntityKind::Kisi}, {"Ali Veli", EntityKind::Kisi}}},
      {"other capitals and outer blanks", "  NEHİR tunalı ", {{"Ali Veli", EntityKind::Kisi}}},
      {"doubled inner blank", "ALİ   VELİ", {}},
      {"again, now absent", "Ali Veli", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto removed = remove_dictionary_entry(vault(), c.value);
    ASSERT_TRUE(removed.has_value()) << ::testing::PrintToString(removed.error());
    EXPECT_EQ(dictionary(), c.left);
  }
}

TEST_F(MaskStore, ListingOrdersByTimeThenIdAndSkipsUnknownKinds) {
  // The ids and times disagree on purpose of the check: "Geç" has the lowest id but the latest
  // time, and ids 3 and 7 share one time, so the id decides between them. The two rows with
  // unknown kinds are the oldest and would head the list if they were not skipped.
  run_sql(vault(),
          "INSERT INTO dictionary (id, value, value_key, kind, created_at) VALUES "
          "(1, 'Geç', 'geç', 'kisi', '2024-01-02T00:00:00+00:00'),"
          "(7, 'Erken B', 'erken b', 'tel', '2024-01-01T00:00:00+00:00'),"
          "(3, 'Erken A', 'erken a', 'vkn', '2024-01-01T00:00:00+00:00'),"
          "(4, 'Bilinmez', 'bilinmez', 'person', '2023-01-01T00:00:00+00:00'),"
          "(5, 'Boş tür', 'boş tür', '', '2023-01-01T00:00:00+00:00')");
  EXPECT_EQ(dictionary(), (std::vector<DictionaryEntry>{{"Erken A", EntityKind::Vkn},
                                                        {"Erken B", EntityKind::Tel},
                                                        {"Geç", EntityKind::Kisi}}));
}

// --- the masking context ---

TEST_F(MaskStore, TheMaskingContextFollowsTheStoredSettingsAndDictionary) {
  // Nothing has been stored yet, so these are the defaults: masking is on with six kinds.
  // EntityKind::Adres exists but is not among them.
  auto fresh = masking_context(vault());
  ASSERT_TRUE(fresh.has_value()) << ::testing::PrintToString(fresh.error());
  EXPECT_TRUE(fresh->enabled);
  EXPECT_EQ(fresh->enabled_kinds,
            (EntityKindSet{EntityKind::Tckn, EntityKind::Vkn, EntityKind::Tel, EntityKind::Esas,
                           EntityKind::Kisi, EntityKind::Kurum}));
  EXPECT_TRUE(fresh->dictionary.empty());

  add_name("Nehir Tunalı", EntityKind::Kisi);
  add_name("Çınar Tekstil", EntityKind::Kurum);
  MaskingSettings settings;
  settings.enabled = false;
  // Names a single rule. The kinds that are not mentioned end up off and do not fall back to their
  // defaults, as the set of enabled kinds below shows.
  settings.rules = {{"tckn", true}};
  ASSERT_TRUE(set_masking_settings(vault(), settings).has_value());

  // Read again, because `fresh` holds what was stored at the time of the first call.
  auto context = masking_context(vault());
  ASSERT_TRUE(context.has_value()) << ::testing::PrintToString(context.error());
  EXPECT_FALSE(context->enabled);
  EXPECT_EQ(context->enabled_kinds, EntityKindSet{EntityKind::Tckn});
  // The names are filled in even though masking is switched off, so a user of the context has to
  // look at `enabled` itself.
  EXPECT_EQ(context->dictionary,
            (std::vector<DictionaryEntry>{{"Nehir Tunalı", EntityKind::Kisi},
                                          {"Çınar Tekstil", EntityKind::Kurum}}));
}

TEST_F(MaskStore, StoredSettingsThatDoNotReadFailTheMaskingContext) {
  // The JSON text lacks its closing brace, so the row exists but cannot be parsed.
  run_sql(vault(), "INSERT INTO settings (key, value) VALUES ('masking', '{\"enabled\":true')");
  // Read directly first, to have the error that the context must pass on.
  auto settings = masking_settings(vault());
  ASSERT_FALSE(settings.has_value());
  auto context = masking_context(vault());
  ASSERT_FALSE(context.has_value());
  EXPECT_EQ(context.error().kind(), AppError::Kind::Other);
  // The same error comes through unchanged. Falling back to the defaults would mask by rules the
  // user may not have chosen, without anyone noticing.
  EXPECT_EQ(context.error(), settings.error());
}

}  // namespace
}  // namespace mirvak
