#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "masking/checksums.h"
#include "masking/compiled_dictionary.h"
#include "masking/detector.h"
#include "masking/folded_text.h"
#include "masking/turkish_fold.h"
#include "masking/unicode_text.h"
#include "plain_rule.h"

// The whole detector against the plain rules, over texts in which a titled name is followed by
// other values, on its line or on the next, and in which a name stands right before a title
// written without its dot. Whatever the detector adds to the plain rules (chains of titles,
// titles without their dots, a name that ends before a title) must not cost a value word that
// the plain rules mask.

namespace mirvak {
namespace {

using plain_rules::kTitledRule;
using plain_rules::PlainMatch;
using plain_rules::PlainRule;
using plain_rules::Range;

// The other rules as written.
constexpr std::string_view kPersonRule =
    R"re(\b[A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]+(?:\s+[A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]+){1,2}\b)re";
constexpr std::string_view kTcknRule = R"re(\b[1-9][0-9]{10}\b)re";
constexpr std::string_view kIbanRule = R"re(\bTR[0-9]{2}(?:[ ]?[0-9A-Z]{4}){5}[ ]?[0-9A-Z]{2}\b)re";
constexpr std::string_view kVknRule = R"re(\b[0-9]{10}\b)re";
constexpr std::string_view kEmailRule = R"re([A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,})re";
constexpr std::string_view kPhoneRule =
    R"re((?:\+90|0)[ \-.]?\(?[0-9]{3}\)?[ \-.]?[0-9]{3}[ \-.]?[0-9]{2}[ \-.]?[0-9]{2}\b)re";
constexpr std::string_view kEsasRule = R"re(\b(?:19|20)[0-9]{2}\s*/\s*[0-9]{1,6}\b)re";
constexpr std::string_view kYearRangeRule = R"re(^(?:19|20)[0-9]{2}\s*/\s*(?:19|20)[0-9]{2}$)re";
constexpr std::string_view kCompanyRule =
    R"re(\b[A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]*(?:\s+[A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]*){0,4}\s+(?:A\.\s?Ş\.?|Ltd\.?\s*Şti\.?|Limited\s+Şirketi|Anonim\s+Şirketi))re";
constexpr std::string_view kAddressRule =
    R"re(\b\p{L}+\s+(?:Mah\.|Mahallesi|Cad\.|Caddesi|Sok\.|Sokak|Bulvarı|Blv\.)(?:[^\n.]{0,60}?No[:.]?\s*[0-9]+[/\-0-9A-Za-z]*)?)re";

// The detector's answer as the plain rules give it: every source's candidates in order, those of
// enabled kinds kept, overlaps settled by score, then length, then start, then order of adding.
class PlainDetector {
 public:
  std::vector<DetectedSpan> detect(std::string_view text,
                                   const std::vector<DictionaryEntry>& dictionary,
                                   EntityKindSet kinds) const {
    std::vector<DetectedSpan> candidates;
    const auto add = [&](Range range, std::uint8_t score, EntityKind kind) {
      if (range.second > range.first)
        candidates.push_back({range.first, range.second, score, kind});
    };
    if (!dictionary.empty()) {
      const FoldedText folded = FoldedText::build(text);
      for (const DictionaryEntry& entry : dictionary) {
        for (const Range& range : folded.find_all(fold_key(entry.value))) {
          add(range, 100, entry.kind);
        }
      }
    }
    const auto checked = [&](const PlainRule& rule, bool (*valid)(std::string_view),
                             std::uint8_t score, EntityKind kind) {
      for (const PlainMatch& m : rule.matches(text)) {
        const std::string_view value = text.substr(m.whole.first, m.whole.second - m.whole.first);
        if (valid == nullptr || valid(value)) add(m.whole, score, kind);
      }
    };
    checked(tckn_, is_valid_tckn, 90, EntityKind::Tckn);
    checked(iban_, is_valid_iban, 85, EntityKind::Vkn);
    checked(vkn_, is_valid_vkn, 80, EntityKind::Vkn);
    checked(email_, nullptr, 78, EntityKind::Tel);
    checked(phone_, nullptr, 75, EntityKind::Tel);
    for (const PlainMatch& m : esas_.matches(text)) {
      const std::string_view value = text.substr(m.whole.first, m.whole.second - m.whole.first);
      if (!year_range_.matches_whole(value)) add(m.whole, 70, EntityKind::Esas);
    }
    checked(company_, nullptr, 60, EntityKind::Kurum);
    checked(address_, nullptr, 45, EntityKind::Adres);
    for (const PlainMatch& m : titled_.matches(text)) add(m.group1, 55, EntityKind::Kisi);
    for (const PlainMatch& m : person_.matches(text)) {
      // Runs of at least two words that are no stop words (the detector's stop-word table).
      std::vector<Range> run;
      const auto close_run = [&] {
        if (run.size() >= 2) add({run.front().first, run.back().second}, 30, EntityKind::Kisi);
        run.clear();
      };
      for (const Range& word : words_between(text, m.whole.first, m.whole.second)) {
        if (is_stop_word(text.substr(word.first, word.second - word.first))) {
          close_run();
        } else {
          run.push_back(word);
        }
      }
      close_run();
    }
    std::erase_if(candidates, [&](const DetectedSpan& s) { return !kinds.contains(s.kind); });
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
      if (a.score != b.score) return a.score > b.score;
      if (a.end - a.start != b.end - b.start) return a.end - a.start > b.end - b.start;
      return a.start < b.start;
    });
    std::vector<DetectedSpan> kept;
    for (const DetectedSpan& span : candidates) {
      const bool overlaps = std::any_of(kept.begin(), kept.end(), [&](const DetectedSpan& k) {
        return span.start < k.end && k.start < span.end;
      });
      if (!overlaps) kept.push_back(span);
    }
    std::sort(kept.begin(), kept.end(),
              [](const auto& a, const auto& b) { return a.start < b.start; });
    return kept;
  }

  bool compiled() const {
    for (const PlainRule* rule : {&titled_, &person_, &tckn_, &iban_, &vkn_, &email_, &phone_,
                                  &esas_, &year_range_, &company_, &address_}) {
      if (!rule->compiled()) return false;
    }
    return true;
  }

 private:
  PlainRule titled_{kTitledRule};
  PlainRule person_{kPersonRule};
  PlainRule tckn_{kTcknRule};
  PlainRule iban_{kIbanRule};
  PlainRule vkn_{kVknRule};
  PlainRule email_{kEmailRule};
  PlainRule phone_{kPhoneRule};
  PlainRule esas_{kEsasRule};
  PlainRule year_range_{kYearRangeRule};
  PlainRule company_{kCompanyRule};
  PlainRule address_{kAddressRule};
};

// Titles as lawyers write them, alone and in the chains that begin letters.
constexpr std::array<const char*, 13> kTitles = {
    "Sayın", "Avukat", "Av.", "Dr.",       "Prof.",    "Doç.",     "Av",
    "Dr",    "Prof",   "Doç", "Sayın Av.", "Sayın Av", "Prof. Dr",
};
// Names of up to four words, as written and in upper case.
constexpr std::array<std::array<const char*, 4>, 3> kNames = {{
    {"Ayşe", "Nur", "Kaya", "Demir"},
    {"ILGAZ", "ER", "TAN", "ÖZ"},
    {"Ali", "Veli", "Can", "Işık"},
}};
// What follows a name: addresses, IBANs, capitalised e-mail addresses, a dictionary name alone
// and after a name word, telephone and identity numbers, institutions and courts, a company, role
// words, other names with and without titles.
constexpr std::array<const char*, 24> kFollowers = {
    "Gül Sokak No 5 adresinde oturur.",
    "Bağdat Caddesi No: 44/3 Kadıköy",
    "Atatürk Mahallesi Cumhuriyet Cad. No: 12",
    "TR33 0006 1005 1978 6457 8413 26 hesabına",
    "TR330006100519786457841326",
    "Ayse.Kaya@ornek.com.tr adresine",
    "Mehmet@hukuk.org yazdı.",
    "Ali Demir geldi.",
    "Mehmet Ali Demir geldi.",
    "0532 123 45 67 numaralı",
    "10000000146 kimlik numaralı",
    "İstanbul Barosu'na kayıtlıdır.",
    "Ankara 3. Asliye Hukuk Mahkemesi",
    "Yargıtay 9. Hukuk Dairesi",
    "Kadıköy Belediyesi Başkanlığı",
    "Demir Tekstil A.Ş. vekili",
    "Sanık Halil Doğan",
    "Adres: -",
    "Davacı Selim Öztürk",
    "Mehmet Demir geldi.",
    "Av. Selim Öztürk",
    "Sayın Ece Tan",
    "Prof Selim Öztürk",
    "Dr Ece Tan imzaladı.",
};
constexpr std::array<const char*, 4> kPrefixes = {"", "VEKİLİ : ", "Dilekçeyi ", "Heyet: "};
constexpr std::array<const char*, 4> kDotlessTitles = {"Prof", "Doç", "Av", "Dr"};
constexpr std::array<const char*, 3> kTails = {" ve diğerleri.", " geldi.", "\nAdres: -"};

std::string name_of(std::size_t which, std::size_t words) {
  std::string name;
  for (std::size_t i = 0; i < words; ++i) {
    if (i > 0) name += ' ';
    name += kNames[which % kNames.size()][i];
  }
  return name;
}

std::vector<std::string> neighbour_texts() {
  std::vector<std::string> texts;
  std::size_t serial = 0;
  for (const char* title : kTitles) {
    for (std::size_t words = 1; words <= 4; ++words) {
      for (const char* separator : {" ", "\n"}) {
        for (const char* follower : kFollowers) {
          texts.push_back(std::string(kPrefixes[serial % kPrefixes.size()]) + title + " " +
                          name_of(serial, words) + separator + follower);
          ++serial;
        }
      }
    }
  }
  // A name right before a title written without its dot, then a name.
  for (std::size_t before = 1; before <= 2; ++before) {
    for (const char* title : kDotlessTitles) {
      for (std::size_t after = 1; after <= 3; ++after) {
        for (const char* tail : kTails) {
          for (const char* prefix : kPrefixes) {
            texts.push_back(std::string(prefix) + name_of(serial + 2, before) + " " + title + " " +
                            name_of(serial, after) + tail);
            ++serial;
          }
        }
      }
    }
  }
  return texts;
}

bool is_title_word(std::string_view word) {
  static const std::set<std::string, std::less<>> titles = {"sayın", "av",   "avukat",
                                                            "dr",    "prof", "doç"};
  while (!word.empty() && (word.back() == '.' || word.back() == ':' || word.back() == ',')) {
    word.remove_suffix(1);
  }
  return titles.contains(fold_key(word));
}

std::vector<bool> masked_bytes(std::size_t size, const std::vector<DetectedSpan>& spans) {
  std::vector<bool> masked(size, false);
  for (const DetectedSpan& span : spans) {
    std::fill(masked.begin() + static_cast<std::ptrdiff_t>(span.start),
              masked.begin() + static_cast<std::ptrdiff_t>(span.end), true);
  }
  return masked;
}

// The letters and digits of text[start, end) and how many of them are masked.
struct Coverage {
  std::size_t letters = 0;
  std::size_t masked = 0;
};

Coverage coverage(std::string_view text, Range word, const std::vector<bool>& masked) {
  Coverage c;
  for (std::size_t offset = word.first; offset < word.second;) {
    const std::size_t start = offset;
    if (!is_alphanumeric_code_point(next_code_point(text, offset))) continue;
    ++c.letters;
    if (masked[start]) ++c.masked;
  }
  return c;
}

// Whether every letter and digit of `word` that `reference` masks is masked by `actual` too.
bool keeps_masked(std::string_view text, Range word, const std::vector<bool>& reference,
                  const std::vector<bool>& actual) {
  for (std::size_t offset = word.first; offset < word.second;) {
    const std::size_t start = offset;
    if (!is_alphanumeric_code_point(next_code_point(text, offset))) continue;
    if (reference[start] && !actual[start]) return false;
  }
  return true;
}

std::string visible(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

struct Setting {
  const char* label;
  EntityKindSet kinds;
  std::vector<DictionaryEntry> dictionary;
};

TEST(TitledNameNeighbours, NoValueWordThePlainRulesMaskIsLeft) {
  const PlainDetector plain;
  ASSERT_TRUE(plain.compiled());
  ASSERT_TRUE(is_valid_iban("TR330006100519786457841326"));
  ASSERT_TRUE(is_valid_tckn("10000000146"));
  const EntityKindSet default_kinds = {EntityKind::Tckn, EntityKind::Vkn,  EntityKind::Tel,
                                       EntityKind::Esas, EntityKind::Kisi, EntityKind::Kurum};
  const std::vector<DictionaryEntry> dictionary = {{"Ali Demir", EntityKind::Kisi}};
  const std::vector<Setting> settings = {
      {"all", EntityKindSet::all(), {}},
      {"default", default_kinds, {}},
      {"all+dictionary", EntityKindSet::all(), dictionary},
      {"default+dictionary", default_kinds, dictionary},
  };
  // With MIRVAK_MASKED_WORDS set, the masked words of every text go to that file, one line a text
  // ("setting TAB text TAB offset:word ..."; a word masked in part ends with "~"), so that two
  // builds can be compared.
  std::ofstream words_out;
  if (const char* path = std::getenv("MIRVAK_MASKED_WORDS")) words_out.open(path);

  const std::vector<std::string> texts = neighbour_texts();
  std::size_t plain_words = 0;
  std::size_t left = 0;
  for (const Setting& setting : settings) {
    const auto compiled = CompiledDictionary::build(setting.dictionary, setting.kinds);
    for (const std::string& text : texts) {
      const auto reference =
          masked_bytes(text.size(), plain.detect(text, setting.dictionary, setting.kinds));
      const auto actual =
          masked_bytes(text.size(), detect_entities(text, *compiled, setting.kinds));
      if (words_out.is_open()) words_out << setting.label << '\t' << visible(text) << '\t';
      for (const Range& word : words_between(text, 0, text.size())) {
        const std::string_view value(text.data() + word.first, word.second - word.first);
        const Coverage masked = coverage(text, word, actual);
        if (words_out.is_open() && masked.masked > 0) {
          words_out << word.first << ':' << value << (masked.masked < masked.letters ? "~ " : " ");
        }
        if (is_title_word(value) || coverage(text, word, reference).masked == 0) continue;
        ++plain_words;
        if (!keeps_masked(text, word, reference, actual) && ++left <= 30) {
          ADD_FAILURE() << setting.label << ": \"" << value << "\" left in \"" << visible(text)
                        << "\"";
        }
      }
      if (words_out.is_open()) words_out << '\n';
    }
  }
  EXPECT_EQ(left, 0u) << "of " << plain_words << " value words the plain rules mask in "
                      << texts.size() << " texts under " << settings.size() << " settings";
  EXPECT_GT(plain_words, texts.size() * settings.size()) << "the texts hold values";
  std::cout << "[ counts   ] " << texts.size() * settings.size() << " texts, " << plain_words
            << " value words masked by the plain rules, " << left << " left\n";
}

}  // namespace
}  // namespace mirvak
