// Masking speed and memory. Every case masks with the 1,000-name dictionary and every kind on:
//  - BM_MaskInput/<input>/<MiB>: cost by input, on hostile texts (a run of titles, capitalised
//    words, random bytes, digits, a run of address characters without "@", a white-space run to
//    the end of the text, a legal form at every word, a street word at every other word, a run
//    of titles without their dots, one title before a run of capitalised words) and on
//    legal text, at 1, 4 and 16 MiB; each should cost in proportion to its size (the time at 16
//    MiB at most 4.5 times that at 4). The counter peak_heap_bytes_per_input_byte is the most
//    heap memory that one masking holds at once beyond what was held before it, counted by the
//    allocator's calls (malloc and its kin, whoever calls them), per byte of input: it does not
//    depend on what ran before in the process. Not counted in a sanitizer build.
//  - BM_MaskNestedNames/<MiB>: names nested in one another ("ali", "ali ali", ... up to the
//    longest name the dictionary takes) on 1 and 4 MiB of "ali ": every name ends at every
//    word, and only the spans that can still be kept are held (time and peak memory per input
//    byte as above).
//  - BM_MaskMessage2KB/<names>: one chat message, warm, with and without the dictionary.
//  - BM_MaskFileText8MB/<processors>: 8 MiB of legal text on one processor and on all.
// The machine is shared: compare medians of repetitions (--benchmark_repetitions=5).
// The allocator keeps what it takes from the system (no mmap of its own, no trimming): after the
// first masking of a size, later ones run on memory already touched, so the times are those of
// the code, not of the system handing out fresh pages (which a larger size would meet more).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "masking/compiled_dictionary.h"
#include "masking/detector.h"
#include "masking/folded_text.h"
#include "masking/masking_settings.h"
#include "masking/placeholders.h"

// The heap bytes the program holds, counted at the allocator's entry points while `counting`.
namespace heap_count {
std::atomic<bool> counting{false};
std::atomic<std::int64_t> live{0};
std::atomic<std::int64_t> peak{0};

void taken(void* block) {
  if (block == nullptr || !counting.load(std::memory_order_relaxed)) return;
  const auto now = live.fetch_add(static_cast<std::int64_t>(malloc_usable_size(block))) +
                   static_cast<std::int64_t>(malloc_usable_size(block));
  auto high = peak.load();
  while (now > high && !peak.compare_exchange_weak(high, now)) {
  }
}

void given_back(void* block) {
  if (block == nullptr || !counting.load(std::memory_order_relaxed)) return;
  live.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)));
}
}  // namespace heap_count

#if !defined(__SANITIZE_ADDRESS__)
// The C library's allocator under its own names; the program's malloc and kin (which every
// library of the process calls) count and pass on to it.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) noexcept {
  void* block = __libc_malloc(size);
  heap_count::taken(block);
  return block;
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  void* block = __libc_calloc(count, size);
  heap_count::taken(block);
  return block;
}
void* realloc(void* block, std::size_t size) noexcept {
  heap_count::given_back(block);
  void* moved = __libc_realloc(block, size);
  // A failed realloc keeps the old block.
  heap_count::taken(moved != nullptr || size == 0 ? moved : block);
  return moved;
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  void* block = __libc_memalign(alignment, size);
  heap_count::taken(block);
  return block;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  return memalign(alignment, size);
}
void* valloc(std::size_t size) noexcept {
  return memalign(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}
void free(void* block) noexcept {
  heap_count::given_back(block);
  __libc_free(block);
}
}
#endif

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

// A 2 KB chat message: legal text cut at a character boundary, as a message always is.
std::string chat_message() {
  std::string text = legal_text(2048, 2);
  std::size_t end = 2048;
  while (is_utf8_continuation(text[end])) --end;
  return text.substr(0, end);
}

// The dictionary compiled once, as the application's DictionaryCache keeps it between calls.
// Every kind on, with `dictionary` compiled once as the application's cache keeps it.
MaskingContext context_with(std::vector<DictionaryEntry> dictionary) {
  auto compiled = CompiledDictionary::build(dictionary, EntityKindSet::all());
  return MaskingContext{.enabled = true,
                        .dictionary = std::move(dictionary),
                        .enabled_kinds = EntityKindSet::all(),
                        .compiled_dictionary = std::move(compiled)};
}

MaskingContext bench_context() { return context_with(make_dictionary()); }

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
  const std::string text = chat_message();
  const MaskingContext context = bench_context();
  for (auto _ : state) {
    MaskSession session;
    auto outcome = mask_text(context, text, session);
    benchmark::DoNotOptimize(outcome);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MaskMessage2KB)->Unit(benchmark::kMicrosecond);

enum Input {
  kTitles,
  kCapitalisedWords,
  kRandomBytes,
  kDigits,
  kAddressCharacters,
  kLegalText,
  kWhiteSpaceToTheEnd,
  kLegalForms,
  kStreetWords,
  kDotlessTitles,
  kTitledRun
};

std::string hostile_text(Input input, std::size_t bytes) {
  std::mt19937 random(11);
  std::string text;
  text.reserve(bytes + 64);
  switch (input) {
    case kTitles:
      while (text.size() < bytes) text += "Prof. Dr. ";
      break;
    case kCapitalisedWords:
      while (text.size() < bytes) {
        text += kFirstNames[random() % 8];
        text += ' ';
      }
      break;
    case kRandomBytes:
      while (text.size() < bytes) text.push_back(static_cast<char>(random() & 0xFF));
      break;
    case kDigits:
      while (text.size() < bytes) text.push_back(static_cast<char>('0' + random() % 10));
      break;
    case kAddressCharacters: {
      static const std::string chars = "abcXYZ019._%+-";
      while (text.size() < bytes) text.push_back(chars[random() % chars.size()]);
      break;
    }
    case kLegalText:
      return legal_text(bytes, 1);
    case kWhiteSpaceToTheEnd:
      text = "2019";
      text.resize(bytes, ' ');
      break;
    case kLegalForms:
      while (text.size() < bytes) text += "Ltd ";
      break;
    case kStreetWords:
      while (text.size() < bytes) text += "a Sokak ";
      break;
    case kDotlessTitles:
      while (text.size() < bytes) text += "Prof Dr ";
      break;
    case kTitledRun:
      text = "Av ";
      while (text.size() < bytes) {
        text += kFirstNames[random() % 8];
        text += ' ';
      }
      break;
  }
  return text;
}

// The most heap bytes held at once while `body` runs, beyond those held when it starts (0 in a
// sanitizer build, whose allocator is the sanitizer's).
template <typename Body>
double peak_growth_bytes(Body body) {
  heap_count::live.store(0);
  heap_count::peak.store(0);
  heap_count::counting.store(true);
  body();
  heap_count::counting.store(false);
  return static_cast<double>(heap_count::peak.load());
}

// Masks `text` once to measure the peak memory growth, then times it.
void mask_measuring_peak(benchmark::State& state, const MaskingContext& context,
                         const std::string& text) {
  const double peak = peak_growth_bytes([&] {
    MaskSession session;
    benchmark::DoNotOptimize(mask_text(context, text, session));
  });
  for (auto _ : state) {
    MaskSession session;
    auto outcome = mask_text(context, text, session);
    benchmark::DoNotOptimize(outcome);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["peak_heap_bytes_per_input_byte"] = peak / static_cast<double>(text.size());
}

void BM_MaskInput(benchmark::State& state) {
  const auto input = static_cast<Input>(state.range(0));
  const std::string text = hostile_text(input, static_cast<std::size_t>(state.range(1)) << 20);
  mask_measuring_peak(state, bench_context(), text);
}
BENCHMARK(BM_MaskInput)
    ->ArgNames({"input", "MiB"})
    ->ArgsProduct({{kTitles, kCapitalisedWords, kRandomBytes, kDigits, kAddressCharacters,
                    kLegalText, kWhiteSpaceToTheEnd, kLegalForms, kStreetWords, kDotlessTitles,
                    kTitledRun},
                   {1, 4, 16}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_MaskMessage2KBWarm(benchmark::State& state) {
  const std::string text = chat_message();
  MaskingContext context = bench_context();
  if (state.range(0) == 0) {
    context.dictionary.clear();
    context.compiled_dictionary = nullptr;
  }
  {
    MaskSession warm;
    benchmark::DoNotOptimize(mask_text(context, text, warm));
  }
  for (auto _ : state) {
    MaskSession session;
    auto outcome = mask_text(context, text, session);
    benchmark::DoNotOptimize(outcome);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MaskMessage2KBWarm)
    ->ArgName("names")
    ->Arg(1000)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);

void BM_MaskNestedNames(benchmark::State& state) {
  std::string text;
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
  while (text.size() < bytes) text += "ali ";
  std::vector<DictionaryEntry> dictionary;
  for (std::string name = "ali"; name.size() <= kMaxDictionaryNameCharacters; name += " ali") {
    dictionary.push_back({name, EntityKind::Kisi});
  }
  state.counters["names"] = static_cast<double>(dictionary.size());
  mask_measuring_peak(state, context_with(std::move(dictionary)), text);
}
BENCHMARK(BM_MaskNestedNames)
    ->ArgName("MiB")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 8 MiB of file text on one processor (the process held to it) and on all.
void BM_MaskFileText8MB(benchmark::State& state) {
  const std::string text = legal_text(8 << 20, 3);
  const MaskingContext context = bench_context();
  cpu_set_t all;
  sched_getaffinity(0, sizeof all, &all);
  if (state.range(0) == 1) {
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    sched_setaffinity(0, sizeof one, &one);
  }
  for (auto _ : state) {
    MaskSession session;
    auto outcome = mask_text(context, text, session);
    benchmark::DoNotOptimize(outcome);
  }
  sched_setaffinity(0, sizeof all, &all);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MaskFileText8MB)
    ->ArgName("processors")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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

int main(int argc, char** argv) {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
