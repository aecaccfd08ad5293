#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "masking/anchored_searches.h"
#include "masking/compiled_dictionary.h"
#include "masking/entity_kind.h"
#include "masking/masking_context.h"
#include "masking/regex_pattern.h"

namespace mirvak {

// One range of a text that holds personal data: byte offsets [start, end), on character
// boundaries, with the precedence of the source that found it (30 to 100) and its kind.
struct DetectedSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  std::uint8_t score = 0;
  EntityKind kind = EntityKind::Kisi;

  bool operator==(const DetectedSpan&) const = default;
};

// The patterns of the detector. `\b` and `\s` mean the Unicode word boundary and White_Space
// (RegexPattern adapts them for the engine).
inline constexpr std::string_view TCKN_PATTERN = R"re(\b[1-9][0-9]{10}\b)re";
inline constexpr std::string_view IBAN_PATTERN =
    R"re(\bTR[0-9]{2}(?:[ ]?[0-9A-Z]{4}){5}[ ]?[0-9A-Z]{2}\b)re";
inline constexpr std::string_view VKN_PATTERN = R"re(\b[0-9]{10}\b)re";
inline constexpr std::string_view EMAIL_PATTERN =
    R"re([A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,})re";
inline constexpr std::string_view PHONE_PATTERN =
    R"re((?:\+90|0)[ \-.]?\(?[0-9]{3}\)?[ \-.]?[0-9]{3}[ \-.]?[0-9]{2}[ \-.]?[0-9]{2}\b)re";
inline constexpr std::string_view ESAS_PATTERN = R"re(\b(?:19|20)[0-9]{2}\s*/\s*[0-9]{1,6}\b)re";
inline constexpr std::string_view YEAR_RANGE_PATTERN =
    R"re(^(?:19|20)[0-9]{2}\s*/\s*(?:19|20)[0-9]{2}$)re";
inline constexpr std::string_view COMPANY_PATTERN =
    R"re(\b[A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]*(?:\s+[A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]*){0,4}\s+(?:A\.\s?Ş\.?|Ltd\.?\s*Şti\.?|Limited\s+Şirketi|Anonim\s+Şirketi))re";
inline constexpr std::string_view ADDRESS_PATTERN =
    R"re(\b\p{L}+\s+(?:Mah\.|Mahallesi|Cad\.|Caddesi|Sok\.|Sokak|Bulvarı|Blv\.)(?:[^\n.]{0,60}?No[:.]?\s*[0-9]+[/\-0-9A-Za-z]*)?)re";
// Titles may follow one another ("Prof. Dr. Ayşe Kara"): with a single title the second one
// would be taken for the name and the real name left to the weaker person rule. The chain is
// bounded: an unbounded one makes a pasted run of titles one match, whose backtracking grows with
// the run. A title word is never a word of the name: after a longer run the search goes on to the
// last four titles, so the name after any run of titles is found, and the chain stays bounded.
// Since a title word cannot be the name, the chain also takes the short titles written without
// their dot ("Sayın Av Mehmet Kaya"); and a name ends before a title, which begins the next one
// ("Av Ali Veli Sayın Ayşe").
inline constexpr std::string_view TITLED_PERSON_PATTERN =
    R"re((?:(?:Sayın|Avukat|Av\.?|Dr\.?|Prof\.?|Doç\.?)\s+){1,4}(?!(?:Sayın|Avukat|Av|Dr|Prof|Doç)\b)([A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]+(?:\s+(?!(?:Sayın|Avukat|Av|Dr|Prof|Doç)\b)[A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]+){0,2}))re";
inline constexpr std::string_view PERSON_PATTERN =
    R"re(\b[A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]+(?:\s+[A-ZÇĞİÖŞÜ][\p{Ll}\p{Lu}]+){1,2}\b)re";

// Words that end a person name, all folded already. A word is a stop word when its fold key is
// one of them, or begins with one of more than four characters.
inline constexpr std::array<std::string_view, 133> STOP_WORDS = {
    "asliye",     "hukuk",      "yargıtay",    "danıştay", "anayasa",   "adliye",    "müdürlük",
    "savcılık",   "cumhuriyet", "başsavcılık", "hakimlik", "noter",     "mahkeme",   "kanun",
    "madde",      "tebligat",   "tensip",      "duruşma",  "celse",     "dosya",     "ilam",
    "tedbir",     "ihtar",      "temyiz",      "istinaf",  "itiraz",    "bölge",     "daire",
    "icra",       "baro",       "davacı",      "davalı",   "vekil",     "müvekkil",  "borçlu",
    "alacaklı",   "sanık",      "katılan",     "müşteki",  "bilirkişi", "tanık",     "taraf",
    "talep",      "istem",      "sonuç",       "açıklama", "dilekçe",   "sözleşme",  "şartname",
    "teknik",     "rapor",      "evrak",       "yazışma",  "ekler",     "yapım",     "revize",
    "gereğince",  "uyarınca",   "imzalı",      "tarihli",  "anonim",    "limited",   "şirket",
    "inşaat",     "sanayi",     "ticaret",     "holding",  "banka",     "lojistik",  "otomotiv",
    "tekstil",    "enerji",     "turizm",      "sayın",    "avukat",    "profesör",  "doçent",
    "türkiye",    "ankara",     "istanbul",    "izmir",    "bursa",     "antalya",   "adana",
    "konya",      "gaziantep",  "kayseri",     "mersin",   "eskişehir", "samsun",    "trabzon",
    "diyarbakır", "mahalle",    "cadde",       "sokak",    "bulvar",    "apartman",  "esas",
    "karar",      "dava",       "konu",        "ceza",     "gıda",      "grup",      "bank",
    "blok",       "kat",        "no",          "av",       "dr",        "sn",        "ek",
    "il",         "vs",         "ocak",        "şubat",    "mart",      "nisan",     "mayıs",
    "haziran",    "temmuz",     "ağustos",     "eylül",    "ekim",      "kasım",     "aralık",
    "pazartesi",  "salı",       "çarşamba",    "perşembe", "cuma",      "cumartesi", "pazar",
};

// Scores of the sources, highest precedence first.
inline constexpr std::uint8_t kDictionaryScore = 100;
inline constexpr std::uint8_t kTcknScore = 90;
inline constexpr std::uint8_t kIbanScore = 85;
inline constexpr std::uint8_t kVknScore = 80;
inline constexpr std::uint8_t kEmailScore = 78;
inline constexpr std::uint8_t kPhoneScore = 75;
inline constexpr std::uint8_t kEsasScore = 70;
inline constexpr std::uint8_t kCompanyScore = 60;
inline constexpr std::uint8_t kTitledPersonScore = 55;
inline constexpr std::uint8_t kAddressScore = 45;
inline constexpr std::uint8_t kPersonScore = 30;

// The personal data in `text`: the dictionary's names (compared by fold key, on word
// boundaries), checked identity and tax numbers and IBANs, e-mail addresses, telephone numbers,
// case numbers, companies, addresses and person names, limited to `enabled_kinds`; where ranges
// overlap, the higher score wins, after each titled name has given way to the values that cross
// it (cut_titled_names). Sorted by start, never overlapping. Cannot fail; may run on
// several threads at once. The patterns are compiled on the first call and kept for the
// process; the dictionary is compiled on every call (a DictionaryCache keeps it between calls
// for the overload that takes the compiled form).
std::vector<DetectedSpan> detect_entities(std::string_view text,
                                          const std::vector<DictionaryEntry>& dictionary,
                                          EntityKindSet enabled_kinds);

// detect_entities with the dictionary compiled already (for the kinds `enabled_kinds`).
std::vector<DetectedSpan> detect_entities(std::string_view text,
                                          const CompiledDictionary& dictionary,
                                          EntityKindSet enabled_kinds);

// detect_entities with the text cut into pieces of about `piece_bytes` (REQUIRES: > 0), each
// searched on one of up to `threads` threads: the same answer whatever the two numbers.
// detect_entities itself does this for a long text on every processor the process may use.
std::vector<DetectedSpan> detect_entities_in_pieces(std::string_view text,
                                                    const std::vector<DictionaryEntry>& dictionary,
                                                    EntityKindSet enabled_kinds,
                                                    std::size_t piece_bytes, std::size_t threads);
std::vector<DetectedSpan> detect_entities_in_pieces(std::string_view text,
                                                    const CompiledDictionary& dictionary,
                                                    EntityKindSet enabled_kinds,
                                                    std::size_t piece_bytes, std::size_t threads);

// Keeps, from highest score down (then longest, then leftmost, then first added), every span that
// overlaps none kept before; answers them sorted by start. O(n log n + total span length / 64),
// with one bit of memory per byte up to the last end.
std::vector<DetectedSpan> resolve_overlaps(std::vector<DetectedSpan> spans);

// Whether a word (no white space in it) is a stop word.
bool is_stop_word(std::string_view word);

}  // namespace mirvak
