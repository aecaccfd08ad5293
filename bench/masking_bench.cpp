// Masking speed: throughput on a long generated legal text with a 1,000-name dictionary, and the
// latency of one 2 KB chat message with the same dictionary.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "masking/detector.h"
#include "masking/folded_text.h"
#include "masking/masking_settings.h"
#include "masking/placeholders.h"

namespace mirvak {
namespace {

const std::vector<std::string> kFirstNames = {
    "Ahmet",   "Mehmet", "Ayşe",    "Fatma", "Mustafa", "Emine",  "Ali",   "Hatice",
    "Hüseyin", "Zeynep", "İbrahim", "Elif",  "Hasan",   "Şerife", "Murat", "Özlem",
    "Ömer",    "Gülşen", "Yusuf",   "İlker", "Çağla",   "Oğuz",   "Ilgaz", "Deniz",
    "Selin",   "Kemal",  "Burak",   "Esra",  "Cem",     "Derya",  "Tuğba", "Serkan",
    "Büşra",   "Gökhan", "Ebru",    "Ufuk",  "Nehir",   "Çınar",  "Irmak", "Barış"};
const std::vector<std::string> kSurnames = {
    "Yılmaz",  "Kaya",   "Demir", "Şahin",   "Çelik",   "Yıldız", "Yıldırım", "Öztürk", "Aydın",
    "Özdemir", "Arslan", "Doğan", "Kılıç",   "Aslan",   "Çetin",  "Kara",     "Koç",    "Kurt",
    "Özkan",   "Şimşek", "Polat", "Korkmaz", "Erdoğan", "Tunalı", "Aksoy"};

std::vector<DictionaryEntry> make_dictionary() {
  std::vector<DictionaryEntry> dictionary;
  for (const auto& first : kFirstNames) {
    for (const auto& last : kSurnames) dictionary.push_back({first + " " + last, EntityKind::Kisi});
  }
  return dictionary;  // 40 x 25 = 1,000 names
}

std::string tckn_for(std::uint32_t seed) {
  std::string digits = std::to_string(100000000 + seed % 900000000);
  int odd = 0;
  int even = 0;
  for (int i = 0; i < 9; ++i) (i % 2 == 0 ? odd : even) += digits[i] - '0';
  const int d9 = (7 * odd - even + 100) % 10;
  digits += static_cast<char>('0' + d9);
  digits += static_cast<char>('0' + (odd + even + d9) % 10);
  return digits;
}

// Sentences of petitions, decisions and contracts with names, numbers and addresses drawn at
// random; about one in three names is in the dictionary's spelling, the rest in capitals or with
// a suffix, or not in the dictionary at all.
std::string legal_text(std::size_t bytes, std::uint32_t seed) {
  std::mt19937 random(seed);
  auto pick = [&](const std::vector<std::string>& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
  };
  auto number = [&](int low, int high) {
    return std::to_string(std::uniform_int_distribution<int>(low, high)(random));
  };
  std::string text;
  text.reserve(bytes + 512);
  while (text.size() < bytes) {
    const std::string name = pick(kFirstNames) + " " + pick(kSurnames);
    switch (random() % 8) {
      case 0:
        text += "DAVACI: " + name + " (T.C. Kimlik No: " + tckn_for(random()) + ") vekili Av. " +
                pick(kFirstNames) + " " + pick(kSurnames) + " ile birlikte ";
        break;
      case 1:
        text += "İstanbul " + number(1, 30) + ". Asliye Hukuk Mahkemesi'nin " + number(2010, 2024) +
                "/" + number(1, 9999) + " Esas ve " + number(2010, 2024) + "/" + number(1, 999) +
                " Karar sayılı ilamı ile davanın kısmen kabulüne karar verilmiştir. ";
        break;
      case 2:
        text += "Davalı " + pick(kSurnames) +
                " Lojistik Ticaret A.Ş. tarafından keşide edilen "
                "çek bedelinin tahsili amacıyla icra takibi başlatılmış, borçlu süresinde itiraz "
                "etmiştir. ";
        break;
      case 3:
        text += "Müvekkil " + name + "'ın " + number(1, 28) + " Ocak " + number(2015, 2024) +
                " tarihli dilekçesinde belirtilen hususlar dosya kapsamıyla uyumludur; tanık "
                "beyanları da bu yöndedir. ";
        break;
      case 4:
        text += "Tebligat adresi Atatürk Mahallesi Cumhuriyet Caddesi No: " + number(1, 200) + "/" +
                number(1, 20) + " Çankaya/ANKARA olup telefon numarası 0532 " + number(100, 999) +
                " " + number(10, 99) + " " + number(10, 99) + " şeklindedir. ";
        break;
      case 5:
        text +=
            "Sözleşmenin 4. maddesi uyarınca kira bedeli her ayın beşinci gününe kadar "
            "kiraya verenin TR47 0000 0000 0000 0000 0000 00 numaralı hesabına ödenecek, "
            "aksi halde temerrüt faizi işletilecektir. ";
        break;
      case 6: {
        std::string upper;
        for (char c : name) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        text += "Bilirkişi raporunda " + upper + " isimli kişinin kusur oranı yüzde " +
                number(10, 90) +
                " olarak belirlenmiş, rapora karşı itirazlar yerinde "
                "görülmemiştir. ";
        break;
      }
      default:
        text += "Yargıtay " + number(1, 23) +
                ". Hukuk Dairesi'nin emsal kararında da "
                "belirtildiği üzere, ispat yükü davacı tarafa ait olup bu husus usul ve yasaya "
                "uygundur.\n";
        break;
    }
  }
  return text;
}

MaskingContext bench_context() {
  return MaskingContext{
      .enabled = true, .dictionary = make_dictionary(), .enabled_kinds = EntityKindSet::all()};
}

void BM_MaskLongText(benchmark::State& state) {
  const std::string text = legal_text(static_cast<std::size_t>(state.range(0)), 1);
  const MaskingContext context = bench_context();
  for (auto _ : state) {
    MaskSession session;
    auto outcome = mask_text(context, text, session);
    benchmark::DoNotOptimize(outcome);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MaskLongText)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void BM_MaskMessage2KB(benchmark::State& state) {
  const std::string text = legal_text(2048, 2).substr(0, 2048);
  const MaskingContext context = bench_context();
  for (auto _ : state) {
    MaskSession session;
    auto outcome = mask_text(context, text, session);
    benchmark::DoNotOptimize(outcome);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MaskMessage2KB)->Unit(benchmark::kMicrosecond);

// The parts, to show what limits the whole.
void BM_DetectWithoutDictionary(benchmark::State& state) {
  const std::string text = legal_text(4 << 20, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(detect_entities(text, {}, EntityKindSet::all()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DetectWithoutDictionary)->Unit(benchmark::kMillisecond);

void BM_DetectDictionaryOnly(benchmark::State& state) {
  const std::string text = legal_text(4 << 20, 1);
  const auto dictionary = make_dictionary();
  for (auto _ : state) {
    // kisi alone: the dictionary's search plus the two name patterns.
    benchmark::DoNotOptimize(detect_entities(text, dictionary, {EntityKind::Kisi}));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DetectDictionaryOnly)->Unit(benchmark::kMillisecond);

void BM_FoldLongText(benchmark::State& state) {
  const std::string text = legal_text(4 << 20, 1);
  for (auto _ : state) benchmark::DoNotOptimize(FoldedText::build(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FoldLongText)->Unit(benchmark::kMillisecond);

void BM_PatternOnLongText(benchmark::State& state) {
  static const std::vector<std::string_view> patterns = {
      TCKN_PATTERN, IBAN_PATTERN,    VKN_PATTERN,     EMAIL_PATTERN,         PHONE_PATTERN,
      ESAS_PATTERN, COMPANY_PATTERN, ADDRESS_PATTERN, TITLED_PERSON_PATTERN, PERSON_PATTERN};
  const std::string text = legal_text(4 << 20, 1);
  const RegexPattern pattern(patterns[static_cast<std::size_t>(state.range(0))]);
  const RegexSubject subject(text);
  RegexScratch scratch;
  for (auto _ : state) benchmark::DoNotOptimize(pattern.find_all(subject, scratch));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PatternOnLongText)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirvak

BENCHMARK_MAIN();
