// The cost of reading a cloud answer with read_json_document as the answer grows:
//  - BM_ReadObjectKeys/n: one object of n keys ("k0", "k1", ...); BM_PlainParseObjectKeys/n
//    reads the same text with the library's own ordered parser, whose key lookup scans the
//    object, for comparison;
//  - BM_ReadRepeatsUnderALongKey/n: a 1 MB key whose array holds n objects that each give a
//    key twice (the repeats used to be noted as texts of the whole path, the long key in each).
//  - BM_ReadCollidingKeys/n against BM_ReadRandomKeys/n: one object of n keys of 16 printable
//    characters, built to share one value of the standard library's string hash (which the
//    reader's key table once used: 16,384 such keys took 10.6 s against 1.1 s for random ones),
//    or random; BM_StdHashTableCollidingKeys/n puts the same keys into a table under that hash,
//    to show that they do collide there.
// What holds as n grows in BM_ReadObjectKeys is the work per byte: valgrind --tool=callgrind
// --toggle-collect='mirvak::read_json_document*' counts 226, 216 and 210 instructions per byte
// at 10k, 40k and 160k keys, and its cache simulation as many misses per byte (1.6 first-level,
// 0.25 and 0.19 last-level). The time per byte is not flat: from 10k to 160k keys it grew 2.5
// to 3.4 times (medians of 5 on a shared 8-core machine at a load of 20 to 25), as much when
// the allocator kept its memory (GLIBC_TUNABLES=glibc.malloc.mmap_max=0).
// Colliding keys should cost what random ones do.
// The machine is shared: compare medians of repetitions (--benchmark_repetitions=5).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/json_reader.h"

namespace mirvak {
namespace {

// libstdc++'s std::hash<std::string> on 64 bits: MurmurHash64A-like over 8-byte words with the
// seed 0xc70f6907. Each word's mixing can be undone, so for any first word a second word can be
// found that brings the state, and the hash, to a chosen value.
constexpr std::uint64_t kMul = 0xc6a4a7935bd1e995ULL;
constexpr std::uint64_t kSeed = 0xc70f6907ULL;
constexpr std::size_t kKeyBytes = 16;

constexpr std::uint64_t shift_mix(std::uint64_t v) { return v ^ (v >> 47); }
constexpr std::uint64_t inverse_of(std::uint64_t odd) {
  std::uint64_t x = odd;
  for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
  return x;
}
constexpr std::uint64_t kMulInverse = inverse_of(kMul);
static_assert(kMul * kMulInverse == 1);

constexpr std::uint64_t mix(std::uint64_t word) { return shift_mix(word * kMul) * kMul; }
constexpr std::uint64_t unmix(std::uint64_t mixed) {
  return shift_mix(mixed * kMulInverse) * kMulInverse;
}

std::uint64_t word_of(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, 8);
  return word;
}

// A byte that needs no escape in a JSON string.
bool is_plain(std::uint8_t byte) {
  return byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\';
}

// `count` different keys of kKeyBytes plain characters with one and the same std::hash value.
std::vector<std::string> colliding_keys(std::size_t count) {
  const std::uint64_t start = kSeed ^ (kKeyBytes * kMul);
  const std::string first = "mirvak-anahtar-0";
  const std::uint64_t target =
      ((start ^ mix(word_of(first.data()))) * kMul) ^ mix(word_of(first.data() + 8));
  std::vector<std::string> keys{first};
  std::set<std::string> seen{first};
  std::mt19937_64 random(7);
  while (keys.size() < count) {
    std::string key(kKeyBytes, ' ');
    for (std::size_t i = 0; i < 8; ++i) key[i] = static_cast<char>('0' + random() % 75);
    const std::uint64_t second = unmix(target ^ ((start ^ mix(word_of(key.data()))) * kMul));
    std::memcpy(key.data() + 8, &second, 8);
    bool plain = true;
    for (char c : key) plain = plain && is_plain(static_cast<std::uint8_t>(c));
    if (plain && seen.insert(key).second) keys.push_back(std::move(key));
  }
  const std::size_t hash = std::hash<std::string>{}(keys.front());
  for (const std::string& key : keys) {
    if (std::hash<std::string>{}(key) != hash) {
      std::fprintf(stderr, "the standard string hash is not the one these keys were built for\n");
      std::abort();
    }
  }
  return keys;
}

std::vector<std::string> random_keys(std::size_t count) {
  std::mt19937_64 random(11);
  std::vector<std::string> keys;
  while (keys.size() < count) {
    std::string key(kKeyBytes, ' ');
    for (char& c : key) c = static_cast<char>('0' + random() % 75);
    bool plain = true;
    for (char c : key) plain = plain && is_plain(static_cast<std::uint8_t>(c));
    if (plain) keys.push_back(std::move(key));
  }
  return keys;
}

std::string object_of(const std::vector<std::string>& keys) {
  std::string text = "{";
  for (const std::string& key : keys) {
    if (text.size() > 1) text += ",";
    text += "\"" + key + "\":0";
  }
  return text + "}";
}

void read_object_of(benchmark::State& state, const std::vector<std::string>& keys) {
  const std::string text = object_of(keys);
  for (auto _ : state) {
    auto document = read_json_document(text);
    if (!document || document->value.size() != keys.size()) state.SkipWithError("not read whole");
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_ReadCollidingKeys(benchmark::State& state) {
  read_object_of(state, colliding_keys(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ReadCollidingKeys)->Arg(4'096)->Arg(16'384)->Unit(benchmark::kMillisecond);

void BM_ReadRandomKeys(benchmark::State& state) {
  read_object_of(state, random_keys(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ReadRandomKeys)->Arg(4'096)->Arg(16'384)->Unit(benchmark::kMillisecond);

void BM_StdHashTableCollidingKeys(benchmark::State& state) {
  const auto keys = colliding_keys(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::unordered_map<std::string, std::size_t> table;
    for (const std::string& key : keys) table.try_emplace(key, table.size());
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_StdHashTableCollidingKeys)->Arg(4'096)->Arg(16'384)->Unit(benchmark::kMillisecond);

std::string object_of_keys(std::int64_t count) {
  std::string text = "{";
  for (std::int64_t i = 0; i < count; ++i) {
    if (i > 0) text += ",";
    text += "\"k" + std::to_string(i) + "\":0";
  }
  return text + "}";
}

void BM_ReadObjectKeys(benchmark::State& state) {
  const std::string text = object_of_keys(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(read_json_document(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadObjectKeys)->Arg(10'000)->Arg(40'000)->Arg(160'000)->Unit(benchmark::kMillisecond);

void BM_PlainParseObjectKeys(benchmark::State& state) {
  const std::string text = object_of_keys(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_PlainParseObjectKeys)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

void BM_ReadRepeatsUnderALongKey(benchmark::State& state) {
  std::string text = "{\"" + std::string(1024 * 1024, 'k') + "\":[";
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    if (i > 0) text += ",";
    text += "{\"a\":1,\"a\":2}";
  }
  text += "]}";
  for (auto _ : state) benchmark::DoNotOptimize(read_json_document(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadRepeatsUnderALongKey)
    ->Arg(10'000)
    ->Arg(40'000)
    ->Arg(160'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirvak

BENCHMARK_MAIN();
