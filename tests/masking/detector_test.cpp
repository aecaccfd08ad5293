/*
 * Tests the detector that finds names, numbers, addresses and companies in Turkish legal text and
 * returns them as scored byte ranges. Tables of texts and expected spans fix what is found and how
 * overlaps are settled. Randomised tests compare the faster ways of searching (all dictionary
 * names in one pass, patterns tried only at anchors, a text cut into pieces) with a plainer search
 * of the same input. Further tests cover the stop words, the cache of compiled dictionaries and
 * calls from several threads. Most of them compare whole span lists, so a change of score, kind or
 * order fails as surely as a missed name.
 */
#include "masking/detector.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "masking/compiled_dictionary.h"
#include "masking/dictionary_cache.h"
#include "masking/folded_text.h"
#include "masking/turkish_fold.h"

namespace mirvak {
namespace {

// A span as the text it covers, for readable tables.
struct Found {
  std::string text;
  EntityKind kind;
  int score;

  // EXPECT_EQ on two vectors of Found needs this. It compares the score too, so a span found by
  // another rule with the same text still fails.
  bool operator==(const Found&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Found.
// Without it a failure would print the raw bytes of the struct instead of the text, kind and
// score.
void PrintTo(const Found& found, std::ostream* out) {
  *out << "{\"" << found.text << "\", " << entity_kind_name(found.kind) << ", " << found.score
       << "}";
}

// The offsets count bytes and the end is exclusive, so the length is end - start. In "Av. Nehir
// Tunalı" the name starts at byte 4 and ends at 17, as "ı" takes two bytes. The spans must come
// from this same text, or the cut text means nothing.
std::vector<Found> as_found(std::string_view text, const std::vector<DetectedSpan>& spans) {
  std::vector<Found> found;
  for (const auto& span : spans) {
    found.push_back(
        {std::string(text.substr(span.start, span.end - span.start)), span.kind, span.score});
  }
  return found;
}

// Addresses are left out here, so a table row that expects an Adres span must use kAllKinds.
const EntityKindSet kDefaultKinds = {EntityKind::Tckn, EntityKind::Vkn,  EntityKind::Tel,
                                     EntityKind::Esas, EntityKind::Kisi, EntityKind::Kurum};
const EntityKindSet kAllKinds = EntityKindSet::all();

struct DetectCase {
  const char* label;
  std::string text;
  std::vector<DictionaryEntry> dictionary;
  EntityKindSet kinds;
  std::vector<Found> expected;
};

// Runs the detector on each row and compares the complete result, so an extra span fails as much
// as a lost one. A failed row is named by its label and the rows after it still run.
void run_cases(const std::vector<DetectCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto spans = detect_entities(c.text, c.dictionary, c.kinds);
    EXPECT_EQ(as_found(c.text, spans), c.expected);
    // Checks the order apart from the expected values: a span may touch the one before it but not
    // reach into it. Starting at 1 keeps the loop off an empty result.
    for (std::size_t i = 1; i < spans.size(); ++i) {
      EXPECT_LE(spans[i - 1].end, spans[i].start) << "spans overlap or are out of order";
    }
  }
}

TEST(Detector, DocumentedCases) {
  const auto kisi = EntityKind::Kisi;
  // Several rows come in pairs that differ in one detail. "2019/2021" reads as a range of years
  // and gives nothing, while "2019/1234" and "2019/20201" are case numbers. An untitled name needs
  // two words in a row, so "Nehir İzmir Tunalı" gives nothing once the city splits it. The address
  // row shows scores at work: with addresses off, "Atatürk Mah" passes for a person at 30, and
  // with them on the address takes the same place at 45.
  run_cases({
      {"empty text", "", {}, kAllKinds, {}},
      {"no kinds enabled", "Nehir Tunalı 12345678950", {{"Nehir Tunalı", kisi}}, {}, {}},
      {"titled and plain person match collapse",
       "Av. Nehir Tunalı",
       {},
       kDefaultKinds,
       {{"Nehir Tunalı", kisi, 55}}},
      {"court words are stop words", "Yargıtay Hukuk Dairesi", {}, kDefaultKinds, {}},
      {"a city ends the name",
       "Nehir Tunalı İzmir",
       {},
       kDefaultKinds,
       {{"Nehir Tunalı", kisi, 30}}},
      {"a city splits the name into single words", "Nehir İzmir Tunalı", {}, kDefaultKinds, {}},
      {"year range", "2019/2020", {}, kDefaultKinds, {}},
      {"another year range", "2019/2021", {}, kDefaultKinds, {}},
      {"case number", "2019/1234", {}, kDefaultKinds, {{"2019/1234", EntityKind::Esas, 70}}},
      {"case number with blanks",
       "2019 / 56",
       {},
       kDefaultKinds,
       {{"2019 / 56", EntityKind::Esas, 70}}},
      {"five digits after the slash are no year",
       "2019/20201",
       {},
       kDefaultKinds,
       {{"2019/20201", EntityKind::Esas, 70}}},
      {"telephone", "0212 000 00 00", {}, kDefaultKinds, {{"0212 000 00 00", EntityKind::Tel, 75}}},
      {"international telephone",
       "+90 (212) 000-00-00",
       {},
       kDefaultKinds,
       {{"+90 (212) 000-00-00", EntityKind::Tel, 75}}},
      {"identity number with a wrong check digit", "12345678951", {}, kDefaultKinds, {}},
      {"iban",
       "TR47 0000 0000 0000 0000 0000 00",
       {},
       kDefaultKinds,
       {{"TR47 0000 0000 0000 0000 0000 00", EntityKind::Vkn, 85}}},
      {"dictionary beats a longer person match",
       "Çınar Tunalı",
       {{"Çınar", EntityKind::Kurum}},
       kDefaultKinds,
       {{"Çınar", EntityKind::Kurum, 100}}},
      {"company with its legal form",
       "Çınar Tekstil A.Ş.",
       {},
       kDefaultKinds,
       {{"Çınar Tekstil A.Ş.", EntityKind::Kurum, 60}}},
      {"address words look like names while addresses are off",
       "Atatürk Mah. Gül Sok. No: 5/3",
       {},
       kDefaultKinds,
       {{"Atatürk Mah", kisi, 30}, {"Gül Sok", kisi, 30}}},
      {"addresses win once on",
       "Atatürk Mah. Gül Sok. No: 5/3",
       {},
       kAllKinds,
       {{"Atatürk Mah.", EntityKind::Adres, 45}, {"Gül Sok. No: 5/3", EntityKind::Adres, 45}}},
      {"equal scores: the longer entry wins",
       "Ali Veli",
       {{"Ali Veli", kisi}, {"Veli", kisi}},
       kDefaultKinds,
       {{"Ali Veli", kisi, 100}}},
  });
}

TEST(Detector, SourcesAndScores) {
  const auto kisi = EntityKind::Kisi;
  // The expected scores rank the sources: dictionary 100, identity number 90, IBAN 85, tax number
  // 80, e-mail 78, telephone 75, case number 70, company 60, titled name 55, address 45, untitled
  // name 30. An IBAN is reported as Vkn and an e-mail address as Tel. Score alone doesn't settle a
  // titled name, which is cut back to the words outside its neighbour: in "Sayın Ayşe Kaya Gül
  // Sokak No 5" the name keeps "Ayşe Kaya" at 55 and the address, though only 45, keeps "Gül Sokak
  // No 5".
  run_cases({
      {"identity number",
       "TC 10000000146.",
       {},
       kDefaultKinds,
       {{"10000000146", EntityKind::Tckn, 90}}},
      {"a telephone shape inside an identity number loses to it",
       "(10000000146)",
       {},
       kDefaultKinds,
       {{"10000000146", EntityKind::Tckn, 90}}},
      {"tax number", "VKN 4567891233", {}, kDefaultKinds, {{"4567891233", EntityKind::Vkn, 80}}},
      {"tax number with a wrong check digit", "VKN 4567891234", {}, kDefaultKinds, {}},
      {"iban without blanks",
       "TR180006200119000006672315",
       {},
       kDefaultKinds,
       {{"TR180006200119000006672315", EntityKind::Vkn, 85}}},
      {"iban with a wrong check", "TR19 0006 2001 1900 0006 6723 15", {}, kDefaultKinds, {}},
      {"e-mail",
       "yazı: av.selin_aksoy+dava@hukuk-burosu.com.tr.",
       {},
       kDefaultKinds,
       {{"av.selin_aksoy+dava@hukuk-burosu.com.tr", EntityKind::Tel, 78}}},
      {"telephone with dots",
       "Tel: 0.532.111.22.33",
       {},
       kDefaultKinds,
       {{"0.532.111.22.33", EntityKind::Tel, 75}}},
      {"company, limited",
       "Deniz Lojistik Ltd. Şti. ile",
       {},
       kDefaultKinds,
       {{"Deniz Lojistik Ltd. Şti.", EntityKind::Kurum, 60}}},
      {"company, anonim şirketi",
       "Kuzey Enerji Anonim Şirketi",
       {},
       kDefaultKinds,
       {{"Kuzey Enerji Anonim Şirketi", EntityKind::Kurum, 60}}},
      {"address with a door number",
       "Bağdat Caddesi 15 No:7 Kadıköy",
       {},
       kAllKinds,
       {{"Bağdat Caddesi 15 No:7", EntityKind::Adres, 45}}},
      {"titled name of three words",
       "Sayın Ayşe Nur Kara,",
       {},
       kDefaultKinds,
       {{"Ayşe Nur Kara", kisi, 55}}},
      {"a chain of titles before a full name",
       "Prof. Dr. İlker Şahin",
       {},
       kDefaultKinds,
       {{"İlker Şahin", kisi, 55}}},
      {"a chain of titles before a single name",
       "Bilirkişi Prof. Dr. Ahmet dosyayı inceledi.",
       {},
       kDefaultKinds,
       {{"Ahmet", kisi, 55}}},
      {"all titles in one chain",
       "Sayın Av. Doç. Dr. Ece Ak",
       {},
       kDefaultKinds,
       {{"Ece Ak", kisi, 55}}},
      {"a title written without its dot",
       "Sayın Av Mehmet Kaya geldi",
       {},
       kDefaultKinds,
       {{"Mehmet Kaya", kisi, 55}}},
      {"a dotless title after a full one",
       "Avukat Dr Ali Veli imzaladı",
       {},
       kDefaultKinds,
       {{"Ali Veli", kisi, 55}}},
      {"a dotless professor",
       "Sayın Prof Ayşe Demir",
       {},
       kDefaultKinds,
       {{"Ayşe Demir", kisi, 55}}},
      {"a dotless title after a dotted one",
       "Prof. Dr Ayşe geldi.",
       {},
       kDefaultKinds,
       {{"Ayşe", kisi, 55}}},
      {"a title after a name begins the next name",
       "Av Ali Veli Sayın Ayşe geldi",
       {},
       kDefaultKinds,
       {{"Ali Veli", kisi, 55}, {"Ayşe", kisi, 55}}},
      {"a fourth name word after a dotless title is the person rule's",
       "Dilekçeyi Av Ayşe Kaya Mehmet Demir geldi",
       {},
       kDefaultKinds,
       {{"Ayşe Kaya Mehmet", kisi, 55}, {"Demir", kisi, 30}}},
      {"a titled name holds three words, and wins over the person rule's name across its end",
       "Sayın Ayşe Nur Kaya Demir Asliye Hukuk Mahkemesi",
       {},
       kDefaultKinds,
       {{"Ayşe Nur Kaya", kisi, 55}}},
      {"a title after three name words begins the next name",
       "Sayın Ayşe Nur Kaya Prof Ali Veli",
       {},
       kDefaultKinds,
       {{"Ayşe Nur Kaya", kisi, 55}, {"Ali Veli", kisi, 55}}},
      {"capitalised words after a titled name are the person rule's",
       "Sayın Bir İki Üç Dört Beş Altı Yedi Sekiz, dedi",
       {},
       kDefaultKinds,
       {{"Bir İki Üç", kisi, 55}, {"Altı Yedi Sekiz", kisi, 30}}},
      {"after a dotless title the person rule's name across the titled name's end keeps the rest",
       "Av Bir İki Üç Dört Beş Altı Yedi Sekiz, dedi",
       {},
       kDefaultKinds,
       {{"Bir İki Üç", kisi, 55}, {"Dört Beş", kisi, 30}, {"Altı Yedi Sekiz", kisi, 30}}},
      {"a title inside a word begins a name",
       "Sayın Ayşe Nur Kaya Demir KaDr Ali",
       {},
       kDefaultKinds,
       {{"Ayşe Nur Kaya", kisi, 55}, {"Ali", kisi, 55}}},
      {"an address after a titled name of three words",
       "Sayın Ayşe Nur Kaya Gül Sokak No 5 adresinde oturur.",
       {},
       kAllKinds,
       {{"Ayşe Nur Kaya", kisi, 55}, {"Gül Sokak No 5", EntityKind::Adres, 45}}},
      {"an address on the line after a titled name",
       "Av. Ayşe Nur Kaya\nBağdat Caddesi No: 44/3 Kadıköy",
       {},
       kAllKinds,
       {{"Ayşe Nur Kaya", kisi, 55}, {"Bağdat Caddesi No: 44/3", EntityKind::Adres, 45}}},
      {"a titled name gives way to the address it runs into",
       "Sayın Ayşe Kaya Gül Sokak No 5",
       {},
       kAllKinds,
       {{"Ayşe Kaya", kisi, 55}, {"Gül Sokak No 5", EntityKind::Adres, 45}}},
      {"a dictionary name after a titled name of three words",
       "Sayın Ayşe Kaya Mehmet Ali Demir geldi.",
       {{"Ali Demir", EntityKind::Kisi}},
       kDefaultKinds,
       {{"Ayşe Kaya Mehmet", kisi, 55}, {"Ali Demir", kisi, 100}}},
      {"a titled name keeps its words outside a dictionary name in it",
       "Sayın Ayşe Ali Demir geldi.",
       {{"Ali Demir", EntityKind::Kisi}},
       kDefaultKinds,
       {{"Ayşe", kisi, 55}, {"Ali Demir", kisi, 100}}},
      {"an IBAN after a titled name of three words",
       "Sayın Ayşe Nur Kaya TR33 0006 1005 1978 6457 8413 26",
       {},
       kDefaultKinds,
       {{"Ayşe Nur Kaya", kisi, 55}, {"TR33 0006 1005 1978 6457 8413 26", EntityKind::Vkn, 85}}},
      {"a titled name gives way to the IBAN whose letters it took",
       "Sayın Ayşe Kaya TR330006100519786457841326",
       {},
       kDefaultKinds,
       {{"Ayşe Kaya", kisi, 55}, {"TR330006100519786457841326", EntityKind::Vkn, 85}}},
      {"a titled name gives way to a capitalised e-mail address",
       "Sayın Ayşe Kaya Ayse.Kaya@ornek.com.tr",
       {},
       kDefaultKinds,
       {{"Ayşe Kaya", kisi, 55}, {"Ayse.Kaya@ornek.com.tr", EntityKind::Tel, 78}}},
      {"a name right before a dotless title",
       "Ayşe Prof Mehmet Kaya",
       {},
       kDefaultKinds,
       {{"Ayşe", kisi, 30}, {"Mehmet Kaya", kisi, 55}}},
      {"a name right before a dotless title after a label",
       "Heyet: Mehmet Doç Ayşe ve diğerleri.",
       {},
       kDefaultKinds,
       {{"Mehmet", kisi, 30}, {"Ayşe", kisi, 55}}},
      {"a lawyer and a defendant on the next line stay two people",
       "VEKİLİ : Av. ILGAZ ER\nSanık Halil Doğan",
       {},
       kDefaultKinds,
       {{"ILGAZ ER\nSanık", kisi, 55}, {"Halil Doğan", kisi, 30}}},
      {"a label on the next line after three name words stays",
       "Vekili: Sayın Ali Veli Can\nAdres: -",
       {},
       kAllKinds,
       {{"Ali Veli Can", kisi, 55}}},
      {"a titled name holds no word after its third",
       "Dr. Ali Veli İstanbul Barosu'na",
       {},
       kDefaultKinds,
       {{"Ali Veli İstanbul", kisi, 55}}},
      {"words that only begin like titles are names",
       "Sayın Avni Draman geldi",
       {},
       kDefaultKinds,
       {{"Avni Draman", kisi, 55}}},
      {"a word starting with a long stop word stops the name",
       "Mehmet Tekstilci Kaya",
       {},
       kDefaultKinds,
       {}},
      {"davası is no stop word", "Ahmet Davası", {}, kDefaultKinds, {{"Ahmet Davası", kisi, 30}}},
      {"davacı is one", "Davacı Ahmet", {}, kDefaultKinds, {}},
      {"a switched-off dictionary kind is not masked",
       "Çınar Tunalı",
       {{"Çınar", EntityKind::Adres}},
       kDefaultKinds,
       {{"Çınar Tunalı", kisi, 30}}},
      {"a dictionary name of an empty key finds nothing", "Ali", {{"  ", kisi}}, kDefaultKinds, {}},
  });
}

TEST(Detector, WordBoundaryAndWhiteSpaceCorners) {
  const auto kisi = EntityKind::Kisi;
  const auto tckn = EntityKind::Tckn;
  const auto esas = EntityKind::Esas;
  run_cases({
      {"Turkish letter before an identity number", "Ş12345678950", {}, kDefaultKinds, {}},
      {"Turkish letter after an identity number", "12345678950ğ", {}, kDefaultKinds, {}},
      {"dotless ı after a case number", "2019/1234ı", {}, kDefaultKinds, {}},
      {"punctuation around an identity number",
       "No:12345678950.",
       {},
       kDefaultKinds,
       {{"12345678950", tckn, 90}}},
      {"no-break space before an identity number",
       "No:\u00A012345678950",
       {},
       kDefaultKinds,
       {{"12345678950", tckn, 90}}},
      {"combining mark after an identity number", "12345678950\u0301", {}, kDefaultKinds, {}},
      {"underscore joins words", "_12345678950", {}, kDefaultKinds, {}},
      {"superscript digit is no word character",
       "\u00B912345678950",
       {},
       kDefaultKinds,
       {{"12345678950", tckn, 90}}},
      {"no-break space inside a case number",
       "2019\u00A0/\u00A056",
       {},
       kDefaultKinds,
       {{"2019\u00A0/\u00A056", esas, 70}}},
      {"next line (U+0085) inside a case number",
       "2019\u0085/56",
       {},
       kDefaultKinds,
       {{"2019\u0085/56", esas, 70}}},
      {"no-break space between name words",
       "Nehir\u00A0Tunalı geldi",
       {},
       kDefaultKinds,
       {{"Nehir\u00A0Tunalı", kisi, 30}}},
      {"next line between name words",
       "Nehir\u0085Tunalı",
       {},
       kDefaultKinds,
       {{"Nehir\u0085Tunalı", kisi, 30}}},
      {"tabs between name words",
       "Tanık\tZeynep\tArslan dinlendi.",
       {},
       kDefaultKinds,
       {{"Zeynep\tArslan", kisi, 30}}},
      {"ideographic space in a dictionary name",
       "Nehir\u3000\u3000TUNALI",
       {{"nehir tunalı", kisi}},
       kDefaultKinds,
       {{"Nehir\u3000\u3000TUNALI", kisi, 100}}},
      {"dictionary name before a suffix",
       "Ahmet Yılmaz'ın",
       {{"Ahmet Yılmaz", kisi}},
       kDefaultKinds,
       {{"Ahmet Yılmaz", kisi, 100}}},
      {"dictionary name glued to a digit", "Yılmaz1", {{"Yılmaz", kisi}}, kDefaultKinds, {}},
      {"dotted i is not dotless ı", "Yilmaz", {{"Yılmaz", kisi}}, kDefaultKinds, {}},
      {"ill-formed bytes around a name",
       "\xFFNehir Tunalı\xFE",
       {},
       kDefaultKinds,
       {{"Nehir Tunalı", kisi, 30}}},
  });
}

TEST(StopWords, AreExactOrBeginWithALongStopWord) {
  struct Case {
    std::string_view word;
    bool stop;
  };
  const Case cases[] = {
      {"Davacı", true},   {"Davası", false},   {"DAVA", true},    {"Dairesi", true},
      {"daire", true},    {"Mahkemesi", true}, {"Kat", true},     {"Katılan", true},
      {"Katar", false},   {"İzmir", true},     {"IZMIR", false},  {"İSTANBUL'DA", true},
      {"Noter", true},    {"Nota", false},     {"Av", true},      {"Avrupa", false},
      {"Ankaralı", true}, {"Ocak", true},      {"Ocakta", false}, {"Tekstilci", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(is_stop_word(c.word), c.stop);
  }
  // Adding or removing a stop word means changing this count as well.
  EXPECT_EQ(STOP_WORDS.size(), 133u);
  // The list must hold words in the form fold_key gives. An entry with a capital letter would fail
  // here.
  for (std::string_view word : STOP_WORDS) EXPECT_EQ(fold_key(word), word);
}

TEST(ResolveOverlaps, HigherScoreThenLongerThenLeftmostThenFirstAdded) {
  using K = EntityKind;
  struct Case {
    const char* label;
    std::vector<DetectedSpan> spans;
    std::vector<DetectedSpan> kept;
  };
  // The fields are start, end, score and kind, with the end exclusive, so {0, 5} and {5, 9} touch
  // without overlapping. In the row with a span between two kept ones, the two spans of 90 are
  // taken first. {3, 9} at 50 then falls to {0, 4}, and since a dropped span blocks nothing, {4,
  // 10} still fits at 40 although it overlapped the dropped one.
  const Case cases[] = {
      {"empty", {}, {}},
      {"higher score wins over a longer span",
       {{0, 10, 30, K::Kisi}, {2, 4, 100, K::Kurum}},
       {{2, 4, 100, K::Kurum}}},
      {"equal scores: longer wins",
       {{0, 3, 100, K::Kisi}, {0, 8, 100, K::Kisi}},
       {{0, 8, 100, K::Kisi}}},
      {"equal scores and lengths: leftmost wins",
       {{4, 8, 60, K::Kurum}, {2, 6, 60, K::Kisi}},
       {{2, 6, 60, K::Kisi}}},
      {"same range: first added wins",
       {{0, 5, 100, K::Kurum}, {0, 5, 100, K::Kisi}},
       {{0, 5, 100, K::Kurum}}},
      {"touching spans both stay, sorted by start",
       {{5, 9, 30, K::Kisi}, {0, 5, 70, K::Esas}, {9, 12, 90, K::Tckn}},
       {{0, 5, 70, K::Esas}, {5, 9, 30, K::Kisi}, {9, 12, 90, K::Tckn}}},
      {"a span between two kept ones that overlaps the left one",
       {{0, 4, 90, K::Tckn}, {10, 14, 90, K::Tckn}, {3, 9, 50, K::Kisi}, {4, 10, 40, K::Kisi}},
       {{0, 4, 90, K::Tckn}, {4, 10, 40, K::Kisi}, {10, 14, 90, K::Tckn}}},
      {"a span that covers a kept one",
       {{5, 6, 90, K::Tckn}, {0, 20, 30, K::Kisi}},
       {{5, 6, 90, K::Tckn}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(resolve_overlaps(c.spans), c.kept);
  }
}

// A random text over a small alphabet that stresses folding (I, İ, ı, i, white space of several
// kinds, a letter and a digit next to names) for the cross-checks below.
std::string random_text(std::mt19937& random, std::size_t pieces) {
  static const std::vector<std::string> parts = {
      "ali",    "Ali",    "ALİ", "ALI", "veli", "VELİ", "ılgaz", "ILGAZ", " ", "  ", "\t", "\n",
      "\u00A0", "\u3000", ".",   "'",   "1",    "x",    "ş",     "Ş",     "@", "a",  "-",  "_"};
  // Both ends of the distribution count, hence size() - 1. The generator's numbers are fixed by
  // the standard but the distribution's are not, so one seed can give other texts with another
  // standard library.
  std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) text += parts[pick(random)];
  return text;
}

TEST(Detector, DictionarySearchFindsWhatEachNameFindsAlone) {
  // The one-pass dictionary search must give the same spans as searching every name by itself
  // with FoldedText::find_all (in entry order, then by start) followed by the overlap rule.
  std::mt19937 random(20240611);
  // The entries are chosen to collide: "Ali" and "ali" differ only in case, "ali veli" contains
  // two other entries, "aliali" is a name right after itself, and "a" begins several of them. They
  // share one kind, so two entries that match the same range give equal spans.
  const std::vector<DictionaryEntry> dictionary = {
      {"Ali", EntityKind::Adres},   {"ali veli", EntityKind::Adres},  {"VELİ", EntityKind::Adres},
      {"Ilgaz", EntityKind::Adres}, {"ılgaz ali", EntityKind::Adres}, {"a", EntityKind::Adres},
      {"ali", EntityKind::Adres},   {"i ı", EntityKind::Adres},       {"Ş.", EntityKind::Adres},
      {"aliali", EntityKind::Adres}};
  // A fixed seed and 300 rounds give the same texts on each run of one build. The assertion stops
  // at the first text that differs and prints it, which is enough to repeat the case alone.
  for (int round = 0; round < 300; ++round) {
    const std::string text = random_text(random, 40);
    std::vector<DetectedSpan> reference;
    const auto folded = FoldedText::build(text);
    for (const auto& entry : dictionary) {
      for (auto [start, end] : folded.find_all(fold_key(entry.value))) {
        reference.push_back({start, end, 100, entry.kind});
      }
    }
    // Enabling Adres also turns on the address rule, but the alphabet of random_text holds no
    // street words. The spans must therefore come from the dictionary, which is what the reference
    // holds. Adding a street word to that alphabet would break the comparison.
    const auto got = detect_entities(text, dictionary, {EntityKind::Adres});
    ASSERT_EQ(got, resolve_overlaps(reference)) << text;
  }
}

TEST(Detector, AnchoredSearchesFindWhatTheEngineFinds) {
  // Each search tries its pattern only where a match can begin (before an "@", a street word or
  // a legal form); on random texts crowded with those places it must still give the engine's
  // own matches.
  struct Case {
    const char* label;
    std::string_view pattern;
    // The anchored search under test. It takes the same subject and scratch as
    // RegexPattern::find_all, so both can run on one text and their matches can be compared by
    // place.
    std::vector<RegexMatch> (*search)(const RegexSubject&, RegexScratch&);
    std::vector<std::string> parts;
    unsigned seed;
    int rounds;
    int parts_per_text;
    std::size_t least_matches;  // over all rounds, so that the texts do test something
  };
  // The parts are fragments, so that joining them gives whole matches, near misses and broken
  // anchors. "Bul" begins "Bulvarı" without finishing it, "@@" doubles the anchor, and the
  // combining mark U+0301 can land right after a street word or a legal form, where it changes
  // whether the word ends there. A new anchor word in one of the patterns should get a part here,
  // or these texts will hardly reach it.
  const std::vector<Case> cases = {
      {"e-mail addresses",
       EMAIL_PATTERN,
       find_email_addresses,
       {"a", "Z", "9", ".", "-", "_", "%", "+", "@", " ", "ş", "com", "tr", "@@", ".x", "\n"},
       7,
       500,
       30,
       0},
      {"addresses",
       ADDRESS_PATTERN,
       find_addresses,
       {"Mah.", "Mahallesi", "Mah", "Cad.", "Caddesi", "Sok.", "Sokak",  "Bulvarı", "Blv.", "Bul",
        "Gül",  "ş",         "a",   "5",    " ",       "  ",   "\n",     "\u00A0",  ".",    "No:",
        "No",   "12",        "/3",  "-",    "x",       "İ",    "\u0301", "\u02B0"},
       45,
       800,
       25,
       100},
      {"companies",
       COMPANY_PATTERN,
       find_companies,
       {"A.",   "A. ",      "A ",      "Ş.",      "Ş",      "Ltd ",   "Ltd.",
        "Şti.", "Limited ", "Şirketi", "Anonim ", "Çınar ", "Deniz ", "ABC ",
        "x",    "ş",        "Ǆ ",      " ",       "  ",     "\n",     "\u00A0",
        ".",    "(",        "5",       "İ",       "\u0301", "-",      "Tekstil "},
       61,
       1500,
       25,
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::mt19937 random(c.seed);
    std::uniform_int_distribution<std::size_t> pick(0, c.parts.size() - 1);
    // Built from the same pattern constant that the search is named for, so the engine itself
    // supplies the expected matches and no list has to be kept by hand.
    const RegexPattern pattern(c.pattern);
    std::size_t total = 0;
    for (int round = 0; round < c.rounds; ++round) {
      std::string text;
      for (int i = 0; i < c.parts_per_text; ++i) text += c.parts[pick(random)];
      const RegexSubject subject(text);
      RegexScratch scratch;
      const auto expected = pattern.find_all(subject, scratch);
      // This search gets the scratch that find_all has just used, so it must not depend on finding
      // it fresh.
      const auto got = c.search(subject, scratch);
      total += expected.size();
      // This has to be an ASSERT: the loop below runs over got and indexes expected with the same
      // i, so a difference in size would read past the end.
      ASSERT_EQ(got.size(), expected.size()) << text;
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].start, expected[i].start) << text;
        EXPECT_EQ(got[i].end, expected[i].end) << text;
      }
    }
    // Guards against a test that passes on nothing: if an edited part list hardly ever formed a
    // match, two empty results would agree in round after round.
    EXPECT_GE(total, c.least_matches);
  }
}

TEST(Detector, ALongRunOfAddressCharactersIsSearchedOnce) {
  // 200,000 letters without "@": the engine alone would retry every start (quadratic).
  const std::string run(200000, 'a');
  // The blank ends the run, so the only address begins one byte after it, at 200,001. Retrying
  // from each of the 200,000 letters and reading on to the end of the run would take about 20
  // billion steps.
  const std::string text = run + " x@y.com";
  const RegexSubject subject(text);
  RegexScratch scratch;
  const auto matches = find_email_addresses(subject, scratch);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].start, run.size() + 1);
}

TEST(Detector, ThreadsDetectAtTheSameTimeWithTheSameResults) {
  // The first calls race to build the shared patterns; every thread must see them whole.
  const std::string text =
      "Sayın Nehir Tunalı, 12345678950 kimlik numaralı müvekkilimiz Çınar Tekstil A.Ş. adına "
      "2023/145 Esas sayılı dosyada 0212 000 00 00 numarasından ulaşılabilir.";
  const std::vector<DictionaryEntry> dictionary = {{"Çınar", EntityKind::Kurum}};
  // One slot for each thread, made before the first thread starts. The vector never grows
  // afterwards, so the threads write to separate elements without a lock.
  std::vector<std::vector<DetectedSpan>> results(6);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    // Capturing result by reference binds the vector's element, not the loop variable, so a thread
    // keeps its own slot after the loop has moved on.
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) result = detect_entities(text, dictionary, kAllKinds);
    });
  }
  // The results may be read only after these joins. A thread still joinable when its std::thread
  // is destroyed would end the program.
  for (auto& thread : threads) thread.join();
  // The name, the identity number, "Çınar" from the dictionary, the case number, the telephone.
  ASSERT_EQ(results[0].size(), 5u);
  // The company "Çınar Tekstil A.Ş." is missing from the five spans because the dictionary's
  // "Çınar" overlaps it at 100 against 60.
  for (const auto& result : results) EXPECT_EQ(result, results[0]);
}

TEST(Detector, ALongTextGivesTheSpansOfEachOfItsParagraphs) {
  // Long enough to be searched in pieces on several threads where the machine has them. No
  // match can cross from one paragraph into the next (each ends with a full stop after a
  // lower-case word and the next begins in lower case), so the spans are those of one paragraph
  // repeated.
  const std::string paragraph =
      "dava dilekçesinde Sayın Av. Prof. Dr. Nehir Tunalı, 12345678950 kimlik numaralı Çınar "
      "Tekstil A.Ş. yetkilisi Ali Veli Kaya ile TR47 0000 0000 0000 0000 0000 00 hesabı, "
      "1234567890 "
      "vergi numarası, av.selin@hukuk.com.tr adresi, 0212 000 00 00 numarası, 2023/145 Esas ve "
      "Atatürk Mah. Gül Sok. No: 5/3 adresi için ALİ VELİ ile görüşüldü.\n\n";
  const std::vector<DictionaryEntry> dictionary = {{"Ali Veli", EntityKind::Kisi},
                                                   {"gül sok", EntityKind::Adres}};
  const auto one = detect_entities(paragraph, dictionary, kAllKinds);
  // Without a floor an empty result would pass, since nothing repeated is still nothing.
  ASSERT_GE(one.size(), 10u);
  // The division rounds down and the added copy makes up for it, so the text always exceeds 400
  // KiB. With a paragraph of 500 bytes it would be 819 + 1 copies, or 410,000 bytes.
  const std::size_t copies = 400 * 1024 / paragraph.size() + 1;
  std::string text;
  std::vector<DetectedSpan> expected;
  for (std::size_t copy = 0; copy < copies; ++copy) {
    for (DetectedSpan span : one) {
      // The shift is the length of the text before this copy, so the paragraph must be appended
      // after the loop over its spans. The first copy is shifted by 0. Appending first would move
      // the spans one paragraph too far.
      span.start += text.size();
      span.end += text.size();
      expected.push_back(span);
    }
    text += paragraph;
  }
  EXPECT_EQ(detect_entities(text, dictionary, kAllKinds), expected);
}

TEST(Detector, PiecesOnThreadsGiveTheSpansOfOneSearch) {
  // Short pieces put bounds inside names, inside white-space runs a name or a match spans, and
  // inside multi-byte characters.
  static const std::vector<std::string> parts = {
      "Ali",         "Veli",       "ALİ",    "VELİ",
      "Nehir",       "Tunalı",     "Sayın ", "Prof. ",
      "Dr. ",        "Av ",        "Prof ",  " Sokak",
      "A.Ş.",        " Ltd.",      " Şti.",  "Mah.",
      "No: 5",       " ",          "   ",    "\n",
      "\u00A0",      ".",          "/",      "a@b.co",
      "x",           "ş",          "2019",   "/45",
      "0532",        " 111 ",      "22 33",  "TR47 0000 0000 0000 0000 0000 00",
      "12345678950", "1234567890", "İZMİR"};
  // "ali veli" and "Veli" have different kinds, so a piece that saw only the second half of the
  // name would report another kind as well as another range. That makes a name lost at a bound
  // visible in the comparison.
  const std::vector<DictionaryEntry> dictionary = {{"ali veli", EntityKind::Kurum},
                                                   {"Veli", EntityKind::Kisi},
                                                   {"nehir  tunalı", EntityKind::Kisi},
                                                   {"İzmir", EntityKind::Adres},
                                                   {"a.ş.", EntityKind::Kurum}};
  std::mt19937 random(27);
  std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
  for (int round = 0; round < 60; ++round) {
    std::string text;
    // Parts join without a separator, so some matches exist only across them: "0532", " 111 " and
    // "22 33" make a telephone number, and "2019" and "/45" a case number.
    for (int i = 0; i < 40; ++i) text += parts[pick(random)];
    const auto expected = detect_entities(text, dictionary, kAllKinds);
    // At 1 byte a bound is due at each position, also in the middle of a letter such as "ş". At 64
    // bytes a piece holds several words, so its bounds fall among complete matches too.
    for (std::size_t piece_bytes : {1, 2, 5, 11, 64}) {
      // One thread tests the cutting and joining alone. Three add the sharing of pieces, so a
      // failure only there points to the threads.
      for (std::size_t threads : {1, 3}) {
        ASSERT_EQ(detect_entities_in_pieces(text, dictionary, kAllKinds, piece_bytes, threads),
                  expected)
            << text << " in pieces of " << piece_bytes << " on " << threads << " threads";
      }
    }
  }
}

TEST(DictionaryCache, KeepsTheFormOfARevisionUntilTheDictionaryChanges) {
  const std::vector<DictionaryEntry> names = {{"Nehir Tunalı", EntityKind::Kisi}};
  DictionaryCache cache;
  const std::uint64_t revision = cache.revision();
  const auto first = cache.compiled(revision, names, kDefaultKinds);
  // Compares pointers, not contents: the second call must hand back the very same form, and an
  // equal one built again would fail.
  EXPECT_EQ(cache.compiled(revision, names, kDefaultKinds), first);
  // kept takes no names, so it can only look up. It answers when both the revision and the set of
  // kinds are those of the form it holds, and gives null otherwise.
  EXPECT_EQ(cache.kept(revision, kDefaultKinds), first);
  EXPECT_EQ(cache.kept(revision, {EntityKind::Kisi}), nullptr) << "other kinds";
  cache.note_change();
  EXPECT_EQ(cache.kept(revision, kDefaultKinds), nullptr);
  // The new revision has no form until somebody compiles one for it. The old form must not answer
  // for it, as the names may have changed.
  EXPECT_EQ(cache.kept(cache.revision(), kDefaultKinds), nullptr);
  // Only its last user holds the form now: no name stays with the cache.
  EXPECT_EQ(first.use_count(), 1);
}

TEST(DictionaryCache, NamesReadBeforeAChangeAreNotKept) {
  // A masking that read the names, then a change, then its compiling: the form it built must not
  // pass for the changed dictionary's.
  const std::vector<DictionaryEntry> names = {{"Nehir Tunalı", EntityKind::Kisi}};
  DictionaryCache cache;
  // The revision stands for the moment at which the names were read, so a caller takes it before
  // reading them. Taken afterwards, a change in between would give the old names the new revision,
  // and the cache would keep serving them.
  const std::uint64_t read_at = cache.revision();
  cache.note_change();
  // The caller still gets a usable form of the names it passed. Only the keeping is refused, as
  // the two lookups below show for the old and the new revision.
  EXPECT_FALSE(cache.compiled(read_at, names, kDefaultKinds)->empty());
  EXPECT_EQ(cache.kept(read_at, kDefaultKinds), nullptr);
  EXPECT_EQ(cache.kept(cache.revision(), kDefaultKinds), nullptr);
}

TEST(Detector, AChangedDictionaryIsSearchedAnew) {
  // The compiled dictionary is kept between calls; any change of the names, their kinds, their
  // order or the enabled kinds must be searched as given.
  const std::string text = "Ali Veli ile Ayşe Kara";
  const auto kisi = EntityKind::Kisi;
  const auto kurum = EntityKind::Kurum;
  // The order of the rows matters, since each one differs from the row before it in the names,
  // their kinds or the enabled kinds, and a form wrongly kept from that row would give its spans.
  // When Tel is switched off, the entry "Ayşe" drops out and the person rule finds "Ayşe Kara"
  // again. The last row returns to the first dictionary after others have been used.
  run_cases({
      {"first dictionary",
       text,
       {{"Ali", kurum}},
       kDefaultKinds,
       {{"Ali", kurum, 100}, {"Ayşe Kara", kisi, 30}}},
      {"another name",
       text,
       {{"Ayşe", kurum}},
       kDefaultKinds,
       {{"Ali Veli", kisi, 30}, {"Ayşe", kurum, 100}}},
      {"the same name of another kind",
       text,
       {{"Ayşe", EntityKind::Tel}},
       kDefaultKinds,
       {{"Ali Veli", kisi, 30}, {"Ayşe", EntityKind::Tel, 100}}},
      {"a name added",
       text,
       {{"Ayşe", EntityKind::Tel}, {"Veli", kurum}},
       kDefaultKinds,
       {{"Veli", kurum, 100}, {"Ayşe", EntityKind::Tel, 100}}},
      {"its kind switched off",
       text,
       {{"Ayşe", EntityKind::Tel}, {"Veli", kurum}},
       {kisi, kurum},
       {{"Veli", kurum, 100}, {"Ayşe Kara", kisi, 30}}},
      {"no names", text, {}, kDefaultKinds, {{"Ali Veli", kisi, 30}, {"Ayşe Kara", kisi, 30}}},
      {"the first dictionary again",
       text,
       {{"Ali", kurum}},
       kDefaultKinds,
       {{"Ali", kurum, 100}, {"Ayşe Kara", kisi, 30}}},
  });
}

TEST(Detector, ThreadsWithDifferentDictionariesEachFindTheirOwnNames) {
  const std::string text = "Ali Veli ile Ayşe Kara";
  const std::vector<std::vector<DictionaryEntry>> dictionaries = {
      {{"Ali", EntityKind::Kurum}}, {{"Kara", EntityKind::Kurum}}, {{"Veli", EntityKind::Tel}}};
  std::vector<std::vector<DetectedSpan>> expected;
  for (const auto& dictionary : dictionaries) {
    // Worked out one after another before any thread starts, so the threads are compared with
    // results that no other call could disturb.
    expected.push_back(detect_entities(text, dictionary, kAllKinds));
  }
  // If two dictionaries gave the same spans, a thread served with the other's names would go
  // unnoticed.
  ASSERT_NE(expected[0], expected[1]);
  // Two threads for each dictionary, six in all, so both equal and different dictionaries are in
  // use at once. Each thread counts in its own int, which needs no atomic; elements of a
  // vector<bool> may share a byte and would not do here.
  std::vector<int> wrong(dictionaries.size() * 2, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    // t is captured by value because the loop goes on changing it while the threads run. With the
    // modulo, threads 0 and 3 use the first dictionary, 1 and 4 the second, 2 and 5 the third.
    threads.emplace_back([&, t] {
      const std::size_t which = t % dictionaries.size();
      for (int i = 0; i < 200; ++i) {
        if (detect_entities(text, dictionaries[which], kAllKinds) != expected[which]) ++wrong[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int count : wrong) EXPECT_EQ(count, 0);
}

TEST(Detector, ALongRunOfTitlesStillFindsTheNameAfterIt) {
  // A pasted run of titles is no name; the name after it is still masked.
  std::string titles;
  // Makes 10,000 titles in 50,000 bytes, far more than the four that one chain can hold, so the
  // name must be found from the last titles of the run.
  for (int i = 0; i < 5000; ++i) titles += "Prof. Dr. ";
  const std::string text = titles + "İlker Şahin geldi.";
  const auto found = as_found(text, detect_entities(text, {}, kDefaultKinds));
  // back() on an empty vector is undefined, so the test has to stop here if nothing was found.
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.back().text, "İlker Şahin");
  EXPECT_EQ(found.back().kind, EntityKind::Kisi);
  // Inside so long a run a title may itself be reported as a name, and this test allows that for
  // "Prof" and "Dr" but for no other text.
  for (std::size_t i = 0; i + 1 < found.size(); ++i) {
    EXPECT_TRUE(found[i].text == "Prof" || found[i].text == "Dr") << found[i].text;
  }
}

TEST(Detector, TheNameAfterAnyChainOfTitlesIsMasked) {
  // The chain holds at most four titles; a longer one is found from its last four, never with a
  // title taken for the name. The short titles may be written without their dots.
  static const std::vector<std::vector<std::string>> spellings = {
      {"Sayın", "Av.", "Prof.", "Dr.", "Doç.", "Avukat", "Dr."},
      {"Sayın", "Av", "Prof", "Dr", "Doç", "Avukat", "Dr"},
      {"Sayın", "Av", "Prof.", "Dr", "Doç.", "Avukat", "Dr"},
  };
  for (const auto& titles : spellings) {
    // Takes the first count titles of the row, so the seven titles give chains of one to seven and
    // the three spellings 21 chains together. With five, "Sayın" falls outside the chain of four
    // and the name is found from "Av. Prof. Dr. Doç.".
    for (std::size_t count = 1; count <= titles.size(); ++count) {
      std::string chain;
      for (std::size_t i = 0; i < count; ++i) chain += titles[i] + " ";
      SCOPED_TRACE(chain);
      // The capitalised word before the chain must not become part of a name, and the lower-case
      // verb after "Ayşe" ends it at one word.
      const std::string signed_by = "Dilekçeyi " + chain + "Ayşe imzaladı.";
      EXPECT_EQ(as_found(signed_by, detect_entities(signed_by, {}, kDefaultKinds)),
                (std::vector<Found>{{"Ayşe", EntityKind::Kisi, 55}}));
      // Here the chain opens the text and three name words follow, the most a titled name can
      // hold.
      const std::string full_name = chain + "Ayşe Nur Kara geldi.";
      EXPECT_EQ(as_found(full_name, detect_entities(full_name, {}, kDefaultKinds)),
                (std::vector<Found>{{"Ayşe Nur Kara", EntityKind::Kisi, 55}}));
      // No name after the chain: a title is no name.
      const std::string unnamed = "Dilekçeyi " + chain + "imzaladı.";
      EXPECT_EQ(as_found(unnamed, detect_entities(unnamed, {}, kDefaultKinds)),
                std::vector<Found>{});
    }
  }
}

TEST(Detector, AWhiteSpaceRunToTheEndGivesTheSpansOfOneSearchInPieces) {
  // Every piece bound inside the run moves to the end of the text; the bounds after it must
  // stay there.
  const std::vector<DictionaryEntry> dictionary = {{"Nehir Tunalı", EntityKind::Kisi}};
  // The three kinds differ in how they are stored: U+3000 takes three bytes, so bounds can also
  // fall inside one of its characters. The loop then stops at 4098 bytes instead of 4096, as the
  // text before the run has 18.
  for (const std::string& white : {std::string(" "), std::string("\n"), std::string("\u3000")}) {
    std::string text = "Nehir Tunalı 2019";
    while (text.size() < 4096) text += white;
    const auto expected = detect_entities(text, dictionary, kAllKinds);
    ASSERT_EQ(as_found(text, expected),
              (std::vector<Found>{{"Nehir Tunalı", EntityKind::Kisi, 100}}));
    // With pieces of 1 byte thousands of bounds fall into the run. A bound that moved back from
    // the end of the text would make pieces overlap or run backwards.
    for (std::size_t piece_bytes : {1, 7, 100}) {
      EXPECT_EQ(detect_entities_in_pieces(text, dictionary, kAllKinds, piece_bytes, 3), expected)
          << piece_bytes;
    }
  }
}

TEST(Detector, DenseLegalFormsAndStreetWordsGiveTheSpansOfOneSearchInPieces) {
  // A legal form or a street word at every word: most tries fail, and only the matches are kept.
  struct Case {
    const char* label;
    std::string unit;
    std::size_t matches;  // companies and addresses of one search over the whole text
  };
  // "Ltd " alone never has a company name before it, so 256 legal forms give no match. The other
  // two units give one match each, and the lower-case "ile" keeps a company from running into the
  // next one.
  const std::vector<Case> cases = {
      {"legal forms", "Ltd ", 0},
      {"street words", "a Sokak ", 256},
      {"companies", "Çınar Tekstil A.Ş. ile ", 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string text;
    for (int i = 0; i < 256; ++i) text += c.unit;
    // The other kinds stay off, so the person rule adds no spans for capitalised words and the
    // count below is that of companies and addresses alone.
    const EntityKindSet kinds = {EntityKind::Kurum, EntityKind::Adres};
    const auto expected = detect_entities(text, {}, kinds);
    // Checked before the comparison in pieces, because two searches that both missed everything
    // would agree with each other.
    EXPECT_EQ(expected.size(), c.matches);
    for (std::size_t piece_bytes : {1, 5, 64}) {
      EXPECT_EQ(detect_entities_in_pieces(text, {}, kinds, piece_bytes, 3), expected)
          << piece_bytes;
    }
  }
}

}  // namespace
}  // namespace mirvak
