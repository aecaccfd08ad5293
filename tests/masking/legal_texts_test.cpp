// Masking of sentences as they appear in petitions, decisions and contracts. The identity
// numbers, tax numbers and IBANs were made valid (or deliberately invalid) with python3 from the
// published check-digit algorithms, not with this code.

#include <gtest/gtest.h>

#include "masking/masking_settings.h"
#include "masking/placeholders.h"

namespace mirvak {
namespace {

// Kinds that are on when nobody has changed the rules. Addresses are not among them, as the two
// cases with the same notification address show, so a case that expects an [ADRES_n] placeholder
// has to use kAllKinds.
const EntityKindSet kDefaultKinds = enabled_kinds_from_rules(default_masking_rules());
const EntityKindSet kAllKinds = EntityKindSet::all();

// Runs a table of sentences through mask_text and compares the whole masked sentence, so a value
// that is missed and a harmless word that is taken both fail. An e-mail address is numbered with
// the telephone numbers and an IBAN with the tax numbers, which is why the lawyer case expects
// [TEL_1], [TEL_2] and the contract case [VKN_1], [VKN_2].
TEST(LegalTexts, MaskEveryKindOfPersonalData) {
  const std::vector<DictionaryEntry> dictionary = {{"Ahmet Yılmaz", EntityKind::Kisi}};
  // One sentence with the dictionary and the kinds it is masked under. An empty dictionary leaves
  // the finding to the patterns alone.
  struct Case {
    const char* label;
    std::string text;
    std::vector<DictionaryEntry> dictionary;
    EntityKindSet kinds;
    std::string masked;
  };
  const Case cases[] = {
      {"petition: claimant with identity number (a telephone shape inside it loses)",
       "DAVACI: Ahmet Yılmaz (T.C. Kimlik No: 10000000146)", dictionary, kDefaultKinds,
       "DAVACI: [KİŞİ_1] (T.C. Kimlik No: [TCKN_1])"},
      {"petition: defendant company and address",
       "DAVALI: Deniz Lojistik Ticaret A.Ş., Atatürk Mahallesi Cumhuriyet Caddesi No: 12/4 "
       "Çankaya/ANKARA",
       {},
       kAllKinds,
       "DAVALI: [KURUM_1], [ADRES_1] Çankaya/ANKARA"},
      {"petition: lawyer with e-mail and mobile number",
       "Davacı vekili Av. Selin Aksoy (selin.aksoy@hukukburosu.com.tr, 0532 111 22 33) "
       "duruşmaya katıldı.",
       {},
       kDefaultKinds,
       "Davacı vekili Av. [KİŞİ_1] ([TEL_1], [TEL_2]) duruşmaya katıldı."},
      {"decision: case and decision numbers, court words are no names",
       "İstanbul 3. Asliye Hukuk Mahkemesi 2021/345 Esas, 2023/112 Karar sayılı ilamı ile "
       "davanın kabulüne karar verilmiştir.",
       {},
       kDefaultKinds,
       "İstanbul 3. Asliye Hukuk Mahkemesi [ESAS_1] Esas, [ESAS_2] Karar sayılı ilamı ile "
       "davanın kabulüne karar verilmiştir."},
      {"dictionary name with a suffix and in capitals",
       "Müvekkil Ahmet Yılmaz'ın alacağı ödenmemiş olup AHMET YILMAZ adına tebligat "
       "yapılmıştır.",
       dictionary, kDefaultKinds,
       "Müvekkil [KİŞİ_1]'ın alacağı ödenmemiş olup [KİŞİ_1] adına tebligat yapılmıştır."},
      {"dictionary surname: YILMAZ folds to it, Yilmaz does not",
       "Davalı YILMAZ, davacı Yilmaz'a borçlu değildir.",
       {{"Yılmaz", EntityKind::Kisi}},
       kDefaultKinds,
       "Davalı [KİŞİ_1], davacı Yilmaz'a borçlu değildir."},
      {"contract: company, tax number and IBAN",
       "İşbu sözleşme kapsamındaki bedel, Kuzey Yapı İnşaat Limited Şirketi (VKN: 4567891233) "
       "adına TR18 0006 2001 1900 0006 6723 15 numaralı hesaba ödenecektir.",
       {},
       kAllKinds,
       "İşbu sözleşme kapsamındaki bedel, [KURUM_1] (VKN: [VKN_1]) adına [VKN_2] numaralı "
       "hesaba ödenecektir."},
      {"numbers whose check digits fail stay",
       "Dilekçede yazılı 12345678951 kimlik numarası, 4567891234 vergi numarası ve TR19 0006 "
       "2001 1900 0006 6723 15 IBAN numarası hatalıdır.",
       {},
       kAllKinds,
       "Dilekçede yazılı 12345678951 kimlik numarası, 4567891234 vergi numarası ve TR19 0006 "
       "2001 1900 0006 6723 15 IBAN numarası hatalıdır."},
      {"a dictionary company beats the longer name match",
       "Çınar Tunalı ile yapılan görüşmede uzlaşılamamıştır.",
       {{"Çınar", EntityKind::Kurum}},
       kDefaultKinds,
       "[KURUM_1] Tunalı ile yapılan görüşmede uzlaşılamamıştır."},
      {"decision: court and month names end names",
       "Ankara Bölge İdare Mahkemesi 12 Ocak 2024 tarihli kararında Mehmet Can Demir hakkında "
       "tedbir kararı verdi.",
       {},
       kDefaultKinds,
       "Ankara Bölge İdare Mahkemesi 12 Ocak 2024 tarihli kararında [KİŞİ_1] hakkında tedbir "
       "kararı verdi."},
      {"expert report: a chain of titles before the name",
       "Bilirkişi Prof. Dr. İlker Şahin raporunu 15.03.2024 tarihinde sundu.",
       {},
       kDefaultKinds,
       "Bilirkişi Prof. Dr. [KİŞİ_1] raporunu 15.03.2024 tarihinde sundu."},
      {"notification address with a no-break space (addresses on)",
       "Tebligat adresi: Gül Sok. No:\u00A07/2 Kadıköy",
       {},
       kAllKinds,
       "Tebligat adresi: [ADRES_1] Kadıköy"},
      {"the same address with addresses off: only the name-like words go",
       "Tebligat adresi: Gül Sok. No:\u00A07/2 Kadıköy",
       {},
       kDefaultKinds,
       "Tebligat adresi: [KİŞİ_1]. No:\u00A07/2 Kadıköy"},
      {"hearing record with tabs",
       "Tanık\tZeynep\tArslan dinlendi; tanık beyanı okundu.",
       {},
       kDefaultKinds,
       "Tanık\t[KİŞİ_1] dinlendi; tanık beyanı okundu."},
      {"case numbers glued to Turkish letters are not taken",
       "Dosya No: Ş2019/1234, 2019/1234ç ve 2019/1234 aynı değildir.",
       {},
       kDefaultKinds,
       "Dosya No: Ş2019/1234, 2019/1234ç ve [ESAS_1] aynı değildir."},
      {"a year range is no case number",
       "2019/2020 döneminde açılan 2020/45 sayılı dosya",
       {},
       kDefaultKinds,
       "2019/2020 döneminde açılan [ESAS_1] sayılı dosya"},
      {"contract parties: two persons, one repeated",
       "Kiraya veren Hasan Çelik ile kiracı Elif Doğan arasında; Hasan Çelik taşınmazı teslim "
       "etmiştir.",
       {},
       kDefaultKinds,
       "Kiraya veren [KİŞİ_1] ile kiracı [KİŞİ_2] arasında; [KİŞİ_1] taşınmazı teslim "
       "etmiştir."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new session for each case, so that the numbers in the expected text start at 1 whatever
    // the cases before it stored.
    MaskSession session;
    // No compiled dictionary is handed over; the entries in the dictionary field are enough for
    // the names to be found.
    const MaskingContext context{.enabled = true,
                                 .dictionary = c.dictionary,
                                 .enabled_kinds = c.kinds,
                                 .compiled_dictionary = nullptr};
    const auto outcome = mask_text(context, c.text, session);
    EXPECT_EQ(outcome.masked, c.masked);
    // Every new value comes back where its placeholder stands.
    if (outcome.new_entries.size() == outcome.replaced) {
      // The round trip is exact only if no placeholder was used twice. Ahmet Yılmaz and AHMET
      // YILMAZ share [KİŞİ_1], which gives 2 replacements for 1 new entry, and unmasking would
      // write the first spelling in both places. A sentence with nothing to mask has 0 of both and
      // is compared too.
      EXPECT_EQ(unmask_text(outcome.masked, session), c.text);
    }
  }
}

// Follows one conversation: a message is masked, the table is stored and loaded, a second message
// is masked against it, and a reply that uses the placeholders is turned back into real values.
TEST(LegalTexts, AConversationKeepsItsPlaceholdersAndTheReplyIsUnmasked) {
  const MaskingContext context{.enabled = true,
                               .dictionary = {{"Ahmet Yılmaz", EntityKind::Kisi}},
                               .enabled_kinds = kDefaultKinds,
                               .compiled_dictionary = nullptr};
  MaskSession session;
  // Fills the empty session with the two values that the second message and the reply build on.
  auto first =
      mask_text(context, "Müvekkil Ahmet Yılmaz (10000000146) adına dava açılacaktır.", session);
  EXPECT_EQ(first.masked, "Müvekkil [KİŞİ_1] ([TCKN_1]) adına dava açılacaktır.");

  // The next message is masked against the table as stored and loaded again.
  MaskSession loaded = MaskSession::from_entries(session.entries());
  // The loaded table already holds [KİŞİ_1], so Selin Aksoy becomes [KİŞİ_2] although she stands
  // first in the sentence. AHMET YILMAZ folds to the stored Ahmet Yılmaz and gets the old
  // placeholder back. Telephone numbers have their own count, which starts at 1 here.
  auto second = mask_text(
      context, "Karşı taraf Selin Aksoy, AHMET YILMAZ ile 0532 111 22 33 numarasından görüşmüş.",
      loaded);
  EXPECT_EQ(second.masked, "Karşı taraf [KİŞİ_2], [KİŞİ_1] ile [TEL_1] numarasından görüşmüş.");
  // new_entries holds just what this call added, in the order of the text; the reused [KİŞİ_1] is
  // not listed again. The size is asserted first because the next lines index into the vector.
  ASSERT_EQ(second.new_entries.size(), 2u);
  EXPECT_EQ(second.new_entries[0].token, "[KİŞİ_2]");
  EXPECT_EQ(second.new_entries[1].token, "[TEL_1]");

  // The reply repeats, reorders and drops placeholders and invents one the table lacks.
  const std::string reply =
      "[KİŞİ_2], [KİŞİ_1] ile görüştü; [KİŞİ_1] ayrıca [TEL_1] numarasını verdi. "
      "[KİŞİ_3] hakkında bilgi yok.";
  // Unmasking goes by the token alone, so order and repetition do not matter. The name comes back
  // in the spelling stored first, not in the capitals of the second message, and the unknown
  // [KİŞİ_3] is left as it stands.
  EXPECT_EQ(unmask_text(reply, loaded),
            "Selin Aksoy, Ahmet Yılmaz ile görüştü; Ahmet Yılmaz ayrıca 0532 111 22 33 "
            "numarasını verdi. [KİŞİ_3] hakkında bilgi yok.");
}

}  // namespace
}  // namespace mirvak
