/*
 * Checks how personal data in a text is replaced by numbered placeholders and put back. mask_text
 * looks up each value it finds in the MaskSession it is given, reuses the placeholder stored for
 * it or adds a new entry, and reports what it added. unmask_text reads the same table in the other
 * direction and leaves it unchanged. MaskSession::from_entries rebuilds a table from stored
 * entries, including the counter of each kind, so numbering goes on where it stopped. The JSON
 * forms of the result and of the request are checked as well.
 */
#include "masking/placeholders.h"

#include <gtest/gtest.h>

#include "commands/page_json.h"
#include "masking/masking_settings.h"

namespace mirvak {
namespace {

// Settings as they are before a user changes them, with masking on. Without a dictionary, names
// are found by the patterns alone.
MaskingContext default_context(std::vector<DictionaryEntry> dictionary = {}) {
  return MaskingContext{.enabled = true,
                        .dictionary = std::move(dictionary),
                        .enabled_kinds = enabled_kinds_from_rules(default_masking_rules()),
                        .compiled_dictionary = nullptr};
}

// Builds entries through make_mask_entry, so they can be compared as a whole with those that
// mask_text puts in the table.
MaskEntry entry(std::string token, std::string real, EntityKind kind) {
  return make_mask_entry(std::move(token), std::move(real), kind);
}

// One sentence with five kinds of data, checked down to the table it leaves behind. The title
// "Sayın" stays in the text, because only the name after it is the value.
TEST(MaskText, WorkedExample) {
  MaskSession session;
  const auto outcome = mask_text(
      default_context(),
      "Sayın Nehir Tunalı, 12345678950 kimlik numaralı müvekkilimiz Çınar Tekstil A.Ş. adına "
      "2023/145 Esas sayılı dosyada NEHİR TUNALI ile birlikte 0212 000 00 00 numarasından "
      "ulaşılabilir.",
      session);
  EXPECT_EQ(outcome.masked,
            "Sayın [KİŞİ_1], [TCKN_1] kimlik numaralı müvekkilimiz [KURUM_1] adına [ESAS_1] Esas "
            "sayılı dosyada [KİŞİ_1] ile birlikte [TEL_1] numarasından ulaşılabilir.");
  // Six places but five entries: NEHİR TUNALI folds to the Nehir Tunalı found earlier and uses
  // [KİŞİ_1] again. The entries stand in the order in which the values first appear.
  EXPECT_EQ(outcome.replaced, 6u);
  const std::vector<MaskEntry> expected = {
      entry("[KİŞİ_1]", "Nehir Tunalı", EntityKind::Kisi),
      entry("[TCKN_1]", "12345678950", EntityKind::Tckn),
      entry("[KURUM_1]", "Çınar Tekstil A.Ş.", EntityKind::Kurum),
      entry("[ESAS_1]", "2023/145", EntityKind::Esas),
      entry("[TEL_1]", "0212 000 00 00", EntityKind::Tel),
  };
  EXPECT_EQ(outcome.new_entries, expected);
  // The session was empty before, so its table equals what this one call added.
  EXPECT_EQ(session.entries(), expected);
  // The counter holds the last number given out, not the next one, and counts values rather than
  // places.
  EXPECT_EQ(session.counter(EntityKind::Kisi), 1u);
}

// The text holds a name and a valid identity number that the same context would mask if it were
// on. The stored entry shows that the table is neither added to nor emptied.
TEST(MaskText, SwitchedOffLeavesTextAndSessionAlone) {
  MaskSession session = MaskSession::from_entries({entry("[KİŞİ_1]", "Ali", EntityKind::Kisi)});
  MaskingContext context = default_context();
  context.enabled = false;
  const auto outcome = mask_text(context, "Nehir Tunalı 12345678950", session);
  EXPECT_EQ(outcome.masked, "Nehir Tunalı 12345678950");
  EXPECT_EQ(outcome.replaced, 0u);
  EXPECT_TRUE(outcome.new_entries.empty());
  EXPECT_EQ(session.entries().size(), 1u);
}

// Values are compared in folded form: neither the capitals nor the doubled blank makes a second
// value. The spelling met first is the one that is stored.
TEST(MaskText, OneValueInTwoSpellingsGetsOnePlaceholder) {
  MaskSession session;
  const auto outcome = mask_text(default_context(), "Nehir Tunalı ile NEHİR  TUNALI", session);
  EXPECT_EQ(outcome.masked, "[KİŞİ_1] ile [KİŞİ_1]");
  EXPECT_EQ(outcome.replaced, 2u);
  ASSERT_EQ(outcome.new_entries.size(), 1u);
  EXPECT_EQ(outcome.new_entries[0].real, "Nehir Tunalı");

  const auto empty = mask_text(default_context(), "", session);
  EXPECT_EQ(empty.masked, "");
  EXPECT_EQ(empty.replaced, 0u);
}

// The table is asked for the value before its kind matters. The text is found as a company, yet it
// was stored as a person, so it keeps [KİŞİ_2] and no [KURUM_1] is made. Otherwise one value would
// have two placeholders within a conversation.
TEST(MaskText, AStoredValueKeepsItsPlaceholderWhateverItsKindNow) {
  MaskSession session =
      MaskSession::from_entries({entry("[KİŞİ_2]", "Çınar Tekstil A.Ş.", EntityKind::Kisi)});
  const auto outcome = mask_text(default_context(), "Çınar Tekstil A.Ş.", session);
  EXPECT_EQ(outcome.masked, "[KİŞİ_2]");
  EXPECT_EQ(outcome.replaced, 1u);
  EXPECT_TRUE(outcome.new_entries.empty());
}

// The counter is read back from the tokens, as the digits after the last underscore, so
// from_entries has to cope with tokens of odd shapes. A number it can't read counts as 0.
TEST(MaskSession, CountersStartFromTheHighestStoredNumber) {
  struct Case {
    const char* label;
    std::vector<MaskEntry> stored;
    std::uint32_t kisi;  // the counter of kisi afterwards
  };
  // In [A_1_9] the 9 counts and not the 1. 4294967295 is the largest number that fits 32 bits and
  // is kept, while 99999999999 does not fit and leaves the counter at 0. [KİŞİ_4] stored as Kurum
  // does not move the counter of Kisi.
  const Case cases[] = {
      {"empty", {}, 0},
      {"highest of several",
       {entry("[KİŞİ_1]", "A", EntityKind::Kisi), entry("[KİŞİ_7]", "B", EntityKind::Kisi),
        entry("[KİŞİ_3]", "C", EntityKind::Kisi)},
       7},
      {"not a number", {entry("[KİŞİ_x]", "A", EntityKind::Kisi)}, 0},
      {"above 32 bits", {entry("[KİŞİ_99999999999]", "A", EntityKind::Kisi)}, 0},
      {"largest 32-bit number", {entry("[KİŞİ_4294967295]", "A", EntityKind::Kisi)}, 4294967295u},
      {"doubled brackets", {entry("[[KİŞİ_3]]", "A", EntityKind::Kisi)}, 3},
      {"a plus sign", {entry("[KİŞİ_+5]", "A", EntityKind::Kisi)}, 5},
      {"no underscore", {entry("[KİŞİ5]", "A", EntityKind::Kisi)}, 0},
      {"the last underscore counts", {entry("[A_1_9]", "A", EntityKind::Kisi)}, 9},
      {"empty number", {entry("[KİŞİ_]", "A", EntityKind::Kisi)}, 0},
      {"the entry's kind counts, not the label", {entry("[KİŞİ_4]", "A", EntityKind::Kurum)}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto session = MaskSession::from_entries(c.stored);
    EXPECT_EQ(session.counter(EntityKind::Kisi), c.kisi);
    // Entries whose number could not be read stay in the table unchanged, so their tokens can
    // still be looked up.
    EXPECT_EQ(session.entries(), c.stored);
  }

  MaskSession session = MaskSession::from_entries({entry("[KİŞİ_1]", "Ali Veli", EntityKind::Kisi),
                                                   entry("[KİŞİ_7]", "Can Nur", EntityKind::Kisi)});
  // Numbering goes on after the highest number, 7, and the unused 2 to 6 are not filled in. Ali
  // Veli is in the table and keeps [KİŞİ_1]; the identity number is the first of its kind.
  const auto outcome = mask_text(default_context(), "Nehir Tunalı 12345678950 Ali Veli", session);
  EXPECT_EQ(outcome.masked, "[KİŞİ_8] [TCKN_1] [KİŞİ_1]");
}

// Two values must never share a placeholder: a stored token under another kind, or a counter
// at its largest value, used to hand out a token the table already held.
TEST(MaskSession, NewPlaceholdersSkipTokensTheTableHolds) {
  MaskSession session =
      MaskSession::from_entries({entry("[KİŞİ_1]", "Ali Veli", EntityKind::Kurum)});
  // The counter of Kisi is 0, as the stored entry is a Kurum, so [KİŞİ_1] would be next. It is
  // taken, and the name gets [KİŞİ_2]. The two lookups below show that the old value was not
  // overwritten.
  auto outcome = mask_text(default_context(), "Nehir Tunalı", session);
  EXPECT_EQ(outcome.masked, "[KİŞİ_2]");
  EXPECT_EQ(session.real_for_token("[KİŞİ_1]"), "Ali Veli");
  EXPECT_EQ(session.real_for_token("[KİŞİ_2]"), "Nehir Tunalı");

  MaskSession full =
      MaskSession::from_entries({entry("[KİŞİ_4294967295]", "Ali Veli", EntityKind::Kisi)});
  // The next number goes past 32 bits instead of wrapping round to 0.
  outcome = mask_text(default_context(), "Nehir Tunalı", full);
  EXPECT_EQ(outcome.masked, "[KİŞİ_4294967296]");
  // Reloaded, the number above 32 bits is not read back, yet the next value still gets its own.
  MaskSession reloaded = MaskSession::from_entries(full.entries());
  // The counter is back at 4294967295, read from the first entry. 4294967296 is found in the
  // table, so Can Nur gets the number after it.
  outcome = mask_text(default_context(), "Can Nur", reloaded);
  EXPECT_EQ(outcome.masked, "[KİŞİ_4294967297]");
}

TEST(UnmaskText, ReplacesKnownPlaceholdersOnly) {
  // The second entry has a real value that looks like the first entry's token. A second pass over
  // the output would turn it into Nehir Tunalı.
  const MaskSession session =
      MaskSession::from_entries({entry("[KİŞİ_1]", "Nehir Tunalı", EntityKind::Kisi),
                                 entry("[KİŞİ_2]", "[KİŞİ_1]", EntityKind::Kisi)});
  struct Case {
    const char* label;
    std::string text;
    std::string unmasked;
  };
  const Case cases[] = {
      {"known and unknown", "[KİŞİ_1] ile [KİŞİ_9] görüştü", "Nehir Tunalı ile [KİŞİ_9] görüştü"},
      {"dotless capital I is another label", "[KISI_1]", "[KISI_1]"},
      {"lower case is no placeholder", "[kişi_1]", "[kişi_1]"},
      {"no placeholders", "Merhaba.", "Merhaba."},
      {"empty", "", ""},
      {"one pass: a real value shaped like a placeholder stays", "[KİŞİ_2]", "[KİŞİ_1]"},
      {"adjacent placeholders", "[KİŞİ_1][KİŞİ_1]", "Nehir TunalıNehir Tunalı"},
      {"brackets around a placeholder", "[[KİŞİ_1]]", "[Nehir Tunalı]"},
      {"ill-formed bytes stay", "\xFF[KİŞİ_1]\xFE", "\xFFNehir Tunalı\xFE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(unmask_text(c.text, session), c.unmasked);
  }
  EXPECT_EQ(unmask_text("[KİŞİ_1] metin", MaskSession()), "[KİŞİ_1] metin");
}

// Compares the whole output, so the names and the order of the members are fixed for whoever reads
// it. The kind goes out twice, as the key "kisi" and as the label "KİŞİ ADI" for display.
TEST(MaskRecords, JsonForms) {
  MaskResult result{.masked = "[KİŞİ_1] geldi",
                    .replaced = 1,
                    .entries = {entry("[KİŞİ_1]", "Nehir Tunalı", EntityKind::Kisi)}};
  EXPECT_EQ(Json(result).dump(),
            R"({"masked":"[KİŞİ_1] geldi","replaced":1,"entries":[{"token":"[KİŞİ_1]",)"
            R"("real":"Nehir Tunalı","kind":"kisi","kindLabel":"KİŞİ ADI"}]})");
}

TEST(MaskRequest, DecodesConversationIdAndText) {
  struct Case {
    const char* label;
    const char* json;
    std::optional<MaskRequest> request;  // nullopt: must not decode
  };
  // The text is required and must be a string, though it may be empty. The id may be absent or
  // null, which both give nullopt, but an id of another type rejects the whole request instead of
  // being dropped.
  const Case cases[] = {
      {"both", R"({"conversationId":"c1","text":"x"})", MaskRequest{"c1", "x"}},
      {"null id", R"({"conversationId":null,"text":"x"})", MaskRequest{std::nullopt, "x"}},
      {"absent id", R"({"text":""})", MaskRequest{std::nullopt, ""}},
      {"extra members are ignored", R"({"text":"x","other":1})", MaskRequest{std::nullopt, "x"}},
      {"missing text", R"({"conversationId":"c1"})", std::nullopt},
      {"null text", R"({"text":null})", std::nullopt},
      {"number text", R"({"text":5})", std::nullopt},
      {"number id", R"({"conversationId":5,"text":"x"})", std::nullopt},
      {"not an object", R"("x")", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto got = mask_request_from_json(Json::parse(c.json));
    // Stops here if one side has a value and the other has none; after that, got alone tells
    // whether there is something to compare.
    ASSERT_EQ(got.has_value(), c.request.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.request);
    }
  }
}

TEST(MaskText, ALongTextWithManySpansIsMaskedAsItsPartsAre) {
  // Long enough for the values to be folded on several threads, in more than one window.
  std::string text;
  std::string masked;
  // Each round adds two names, 80000 in all, in about 880000 bytes. The spellings alternate, so
  // each lookup depends on folding, and the lower-case "can nur" is found through the dictionary,
  // as the name patterns want a capital first.
  for (int i = 0; i < 40000; ++i) {
    text += i % 2 == 0 ? "Ali Veli ve Can Nur, " : "ALİ VELİ ve can nur, ";
    masked += i % 2 == 0 ? "[KİŞİ_1] ve [KİŞİ_2], " : "[KİŞİ_1] ve [KİŞİ_2], ";
  }
  MaskSession session;
  const auto outcome = mask_text(default_context({{"can nur", EntityKind::Kisi}}), text, session);
  EXPECT_EQ(outcome.replaced, 80000u);
  EXPECT_EQ(outcome.new_entries.size(), 2u);
  // Compared inside EXPECT_TRUE so that a failure does not print both long texts.
  EXPECT_TRUE(outcome.masked == masked);
  EXPECT_EQ(session.entries().size(), 2u);
}

}  // namespace
}  // namespace mirvak
