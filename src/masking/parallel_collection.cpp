#include "masking/parallel_collection.h"

#include <algorithm>
#include <atomic>

#include "masking/dictionary_spans.h"
#include "masking/piecewise_search.h"
#include "masking/span_collector.h"
#include "platform/parallel_tasks.h"

namespace mirvak {

std::vector<DetectedSpan> collect_in_parallel(const RegexSubject& subject,
                                              const CompiledDictionary& dictionary,
                                              const std::vector<PatternPass>& passes,
                                              EntityKindSet enabled, std::size_t piece_bytes,
                                              std::size_t threads) {
  const std::string_view text = subject.text();
  const std::vector<std::size_t> bounds = split_into_pieces(text, piece_bytes);
  const std::size_t piece_count = bounds.size() - 1;
  const auto whole = [&](std::size_t p) { return passes[p].search != nullptr; };
  std::vector<std::vector<std::vector<RegexMatch>>> found(passes.size());
  std::vector<std::vector<TriedMatches>> tried(passes.size());
  for (std::size_t p = 0; p < passes.size(); ++p) {
    found[p].resize(whole(p) ? 1 : passes[p].pattern != nullptr ? piece_count : 0);
    tried[p].resize(passes[p].try_starts != nullptr ? piece_count : 0);
  }
  // The dictionary piece by piece while its names are few; when a piece holds many (names
  // nested in one another), in one pass that keeps only what the overlap rule can still keep,
  // since which of two overlapping names is kept may depend on names far before them.
  const std::vector<std::size_t> name_bounds =
      dictionary.empty() ? std::vector<std::size_t>{} : dictionary_bounds(text, bounds);
  std::vector<SpanCollector> piece_names(name_bounds.empty() ? 0 : name_bounds.size() - 1,
                                         SpanCollector(enabled));
  std::atomic<bool> names_few{true};
  // The searches of the whole text first, being the longest tasks; then the pieces.
  struct Task {
    std::size_t pass;  // kDictionaryTask for the dictionary
    std::size_t piece;
  };
  constexpr std::size_t kDictionaryTask = static_cast<std::size_t>(-1);
  std::vector<Task> tasks;
  for (std::size_t p = 0; p < passes.size(); ++p) {
    if (whole(p)) tasks.push_back({p, 0});
  }
  for (std::size_t piece_index = 0; piece_index < piece_count; ++piece_index) {
    if (piece_index < piece_names.size()) tasks.push_back({kDictionaryTask, piece_index});
    for (std::size_t p = 0; p < passes.size(); ++p) {
      if (!whole(p)) tasks.push_back({p, piece_index});
    }
  }
  run_tasks_in_parallel(tasks.size(), threads, [&](std::size_t index) {
    const Task task = tasks[index];
    if (task.pass == kDictionaryTask) {
      if (!names_few.load(std::memory_order_relaxed)) return;
      const std::size_t begin = name_bounds[task.piece];
      const std::size_t end = name_bounds[task.piece + 1];
      if (!add_dictionary_piece_spans(text, begin, end, dictionary, piece_names[task.piece],
                                      (end - begin) / 8 + 64)) {
        names_few.store(false, std::memory_order_relaxed);
      }
    } else if (whole(task.pass)) {
      found[task.pass][0] = find_pass_matches(passes[task.pass], subject);
    } else if (passes[task.pass].try_starts != nullptr) {
      tried[task.pass][task.piece] = passes[task.pass].try_starts(
          text, bounds[task.piece], bounds[task.piece + 1], RegexScratch::for_this_thread());
    } else {
      found[task.pass][task.piece] =
          find_in_piece(*passes[task.pass].pattern, text, bounds[task.piece],
                        bounds[task.piece + 1], RegexScratch::for_this_thread());
    }
  });

  // The tried matches of a street word or a legal form become spans as they are picked: a dense
  // text has one at nearly every word, and a list of them would take more than their spans.
  std::vector<std::vector<RegexMatch>> matches(passes.size());
  std::vector<SpanCollector> tried_spans(passes.size(), SpanCollector(enabled));
  SpanCollector dictionary_spans(enabled);
  if (!names_few) piece_names.clear();
  run_tasks_in_parallel(passes.size() + 1, threads, [&](std::size_t p) {
    if (p == passes.size()) {
      if (!names_few) add_dictionary_spans(text, dictionary, dictionary_spans, piece_bytes);
      return;
    }
    const PatternPass& pass = passes[p];
    if (whole(p)) {
      matches[p] = std::move(found[p][0]);
    } else if (pass.try_starts != nullptr) {
      pick_tried_matches(tried[p],
                         [&](const RegexMatch& match) { pass.add(text, match, tried_spans[p]); });
      tried[p].clear();
    } else {
      matches[p] =
          join_pieces(*pass.pattern, text, bounds, found[p], RegexScratch::for_this_thread());
    }
    found[p].clear();
  });

  // Matches into spans, in slices: the stop words of the person matches take a while.
  constexpr std::size_t kSliceMatches = 4096;
  struct Slice {
    std::size_t pass;
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Slice> slices;
  for (std::size_t p = 0; p < passes.size(); ++p) {
    for (std::size_t begin = 0; begin < matches[p].size(); begin += kSliceMatches) {
      slices.push_back({p, begin, std::min(begin + kSliceMatches, matches[p].size())});
    }
  }
  std::vector<SpanCollector> pass_spans(slices.size(), SpanCollector(enabled));
  run_tasks_in_parallel(slices.size(), threads, [&](std::size_t index) {
    const Slice& slice = slices[index];
    for (std::size_t i = slice.begin; i < slice.end; ++i) {
      passes[slice.pass].add(text, matches[slice.pass][i], pass_spans[index]);
    }
  });
  matches.clear();

  // In the order of the sources: the dictionary, then each pass's spans.
  std::vector<SpanCollector*> sources = {&dictionary_spans};
  for (SpanCollector& collected : piece_names) sources.push_back(&collected);
  for (std::size_t p = 0, slice = 0; p < passes.size(); ++p) {
    sources.push_back(&tried_spans[p]);
    for (; slice < slices.size() && slices[slice].pass == p; ++slice) {
      sources.push_back(&pass_spans[slice]);
    }
  }
  // The first source's spans are taken over rather than copied: on a dense text one source
  // often holds nearly all of them.
  std::size_t total = 0;
  for (SpanCollector* collected : sources) total += collected->spans().size();
  std::vector<DetectedSpan> spans;
  for (SpanCollector* collected : sources) {
    std::vector<DetectedSpan>& more = collected->spans();
    if (more.empty()) continue;
    if (spans.empty()) {
      spans = std::move(more);
      spans.reserve(total);
    } else {
      spans.insert(spans.end(), more.begin(), more.end());
    }
    more = {};
  }
  return spans;
}

}  // namespace mirvak
