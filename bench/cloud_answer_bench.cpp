// What a cloud answer costs the core before the page sees it (cloud_answer_json):
//  - BM_HostileAnswer: 60 MiB holding 31 million numbers, refused for its count of values
//    before it is parsed (it used to take minutes and gigabytes);
//  - BM_AnswerAtTheBound/n: an array of n - 1 numbers, n values in all, parsed whole;
//  - BM_CalendarAnswer: 5,000 calendar events of eight fields, a generous real answer.
// "peak_rss_mb" is the process's peak resident size after the run. The machine is shared:
// compare medians of repetitions (--benchmark_repetitions=5); run one benchmark per process
// (--benchmark_filter) to read its own peak.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "account/cloud_answer.h"

namespace mirvak {
namespace {

std::string numbers(std::int64_t count) {
  std::string text = "[";
  text.reserve(static_cast<std::size_t>(count) * 2 + 2);
  for (std::int64_t i = 0; i < count; ++i) text += i == 0 ? "7" : ",7";
  return text + "]";
}

void report_peak(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_HostileAnswer(benchmark::State& state) {
  const std::string text = numbers(31'000'000) + std::string(60 * 1024 * 1024 - 62'000'001, ' ');
  for (auto _ : state) {
    auto value = cloud_answer_json(text);
    if (value) state.SkipWithError("the hostile answer was taken");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  report_peak(state);
}
BENCHMARK(BM_HostileAnswer)->Unit(benchmark::kMillisecond);

void BM_AnswerAtTheBound(benchmark::State& state) {
  const std::string text = numbers(state.range(0) - 1);
  for (auto _ : state) {
    auto value = cloud_answer_json(text);
    if (!value) state.SkipWithError("refused");
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  report_peak(state);
}
BENCHMARK(BM_AnswerAtTheBound)
    ->Arg(static_cast<std::int64_t>(kMaxCloudAnswerValues))
    ->Unit(benchmark::kMillisecond);

void BM_CalendarAnswer(benchmark::State& state) {
  Json events = Json::array();
  for (int i = 0; i < 5'000; ++i) {
    events.push_back({{"id", i},
                      {"title", "Duruşma " + std::to_string(i)},
                      {"description", "Asliye Hukuk Mahkemesi, 3. kat"},
                      {"startDate", "2025-03-01T09:00:00Z"},
                      {"endDate", "2025-03-01T10:00:00Z"},
                      {"allDay", false},
                      {"color", "#1f6feb"},
                      {"reminders", Json::array({15, 60})}});
  }
  const std::string text = events.dump();
  for (auto _ : state) {
    auto value = cloud_answer_json(text);
    if (!value) state.SkipWithError("refused");
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  report_peak(state);
}
BENCHMARK(BM_CalendarAnswer)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirvak

BENCHMARK_MAIN();
