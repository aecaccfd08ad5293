#include <algorithm>
#include <cstdint>

#include "masking/detector.h"

namespace mirvak {

std::vector<DetectedSpan> resolve_overlaps(std::vector<DetectedSpan> spans) {
  std::stable_sort(spans.begin(), spans.end(), [](const DetectedSpan& a, const DetectedSpan& b) {
    if (a.score != b.score) return a.score > b.score;
    const std::size_t a_length = a.end - a.start;
    const std::size_t b_length = b.end - b.start;
    if (a_length != b_length) return a_length > b_length;
    return a.start < b.start;
  });
  // Two spans overlap exactly when they share a byte: one bit per byte from the first span's
  // start to the last one's end marks the bytes of the spans kept so far. Counted from that
  // start, so that settling a few spans far into a long text costs as little as near its start.
  std::size_t base = spans.empty() ? 0 : spans.front().start;
  std::size_t limit = 0;
  for (const DetectedSpan& span : spans) {
    base = std::min(base, span.start);
    limit = std::max(limit, span.end);
  }
  std::vector<std::uint64_t> taken((limit - base + 63) / 64, 0);
  const auto for_each_word = [&](std::size_t start, std::size_t end, auto&& visit) {
    // visit(word index, mask of the range's bits in that word); false stops the walk.
    start -= base;
    end -= base;
    for (std::size_t bit = start; bit < end;) {
      const std::size_t word = bit / 64;
      const std::size_t stop = std::min(end, (word + 1) * 64);
      const std::size_t count = stop - bit;
      const std::uint64_t mask =
          (count == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << count) - 1)) << (bit % 64);
      if (!visit(word, mask)) return false;
      bit = stop;
    }
    return true;
  };
  // The kept spans move to the front in place: a second vector would double the memory.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const DetectedSpan span = spans[i];
    const bool free = for_each_word(
        span.start, span.end,
        [&](std::size_t word, std::uint64_t mask) { return (taken[word] & mask) == 0; });
    if (!free) continue;
    for_each_word(span.start, span.end, [&](std::size_t word, std::uint64_t mask) {
      taken[word] |= mask;
      return true;
    });
    spans[kept++] = span;
  }
  spans.resize(kept);
  std::sort(spans.begin(), spans.end(),
            [](const DetectedSpan& a, const DetectedSpan& b) { return a.start < b.start; });
  return spans;
}

}  // namespace mirvak
