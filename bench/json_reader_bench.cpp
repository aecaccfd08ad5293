// The cost of reading a cloud answer with read_json_document as the answer grows:
//  - BM_ReadObjectKeys/n: one object of n keys ("k0", "k1", ...); BM_PlainParseObjectKeys/n
//    reads the same text with the library's own ordered parser, whose key lookup scans the
//    object, for comparison;
//  - BM_ReadRepeatsUnderALongKey/n: a 1 MB key whose array holds n objects that each give a
//    key twice (the repeats used to be noted as texts of the whole path, the long key in each).
// Time per byte should stay flat as n grows. The machine is shared: compare medians of
// repetitions (--benchmark_repetitions=5).

#include <benchmark/benchmark.h>

#include <string>

#include "base/json_reader.h"

namespace mirvak {
namespace {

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
