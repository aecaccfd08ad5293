#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "masking/detector.h"

namespace mirvak {

// Holds the dictionary's spans of a text while they are found, and drops early those that
// resolve_overlaps would drop, so that names nested in one another ("ali", "ali ali", ...) do not
// keep a span for every name that ends at every word. A span is dropped only when a span of
// higher precedence overlaps it and is sure to be kept whatever spans are still to come; so
// resolve_overlaps gives the same answer on what is left as on every span.
//
//   DictionarySpanBuffer buffer;
//   for each span, by start within a window: buffer.add(span);
//       if (buffer.full()) buffer.settle(least start of the spans still to come);
//   spans = buffer.finish();
class DictionarySpanBuffer {
 public:
  static constexpr std::size_t kBatchSpans = std::size_t{1} << 16;

  explicit DictionarySpanBuffer(std::size_t batch_spans = kBatchSpans) : batch_(batch_spans) {
    limit_ = batch_;
  }

  // REQUIRES: span.start >= every frontier given to settle so far.
  void add(const DetectedSpan& span) { pending_.push_back(span); }

  // Whether enough spans wait for a settle to pay off.
  bool full() const { return pending_.size() >= limit_; }

  // Settles the fate of the spans waiting, given that every span still to come starts at or
  // after `frontier`: those sure to be kept move on, those sure to be dropped go, the rest wait.
  void settle(std::size_t frontier);

  // Every span added and not dropped: exactly those resolve_overlaps keeps of them all, in no
  // particular order.
  std::vector<DetectedSpan> finish();

 private:
  std::size_t batch_;
  std::size_t limit_;
  std::vector<DetectedSpan> pending_;
  std::vector<DetectedSpan> kept_;
  // Scratch of settle, kept to spare allocations.
  std::vector<std::uint32_t> order_;
  std::vector<std::uint8_t> fate_;
  std::vector<std::uint64_t> kept_bits_;
  std::vector<std::uint64_t> open_bits_;
};

}  // namespace mirvak
