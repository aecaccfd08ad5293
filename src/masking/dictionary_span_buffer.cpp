#include "masking/dictionary_span_buffer.h"

#include <algorithm>
#include <limits>

namespace mirvak {
namespace {

enum Fate : std::uint8_t { kDropped, kKept, kOpen };

// One bit per byte of [base, ...): whether any bit of [start, end) is set, and setting them.
bool any_bit(const std::vector<std::uint64_t>& bits, std::size_t start, std::size_t end) {
  for (std::size_t bit = start; bit < end;) {
    const std::size_t word = bit / 64;
    const std::size_t stop = std::min(end, (word + 1) * 64);
    const std::size_t count = stop - bit;
    const std::uint64_t mask = (count == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << count) - 1))
                               << (bit % 64);
    if ((bits[word] & mask) != 0) return true;
    bit = stop;
  }
  return false;
}

void set_bits(std::vector<std::uint64_t>& bits, std::size_t start, std::size_t end) {
  for (std::size_t bit = start; bit < end;) {
    const std::size_t word = bit / 64;
    const std::size_t stop = std::min(end, (word + 1) * 64);
    const std::size_t count = stop - bit;
    bits[word] |= (count == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << count) - 1))
                  << (bit % 64);
    bit = stop;
  }
}

}  // namespace

// resolve_overlaps' walk over the waiting spans, from highest precedence down, with a third
// answer: a span is open when a span still to come (starting at `frontier` or later) may
// overlap it, or when an open span of higher precedence overlaps it. A span that overlaps a
// kept one is dropped whatever comes; one that overlaps neither a kept nor an open one is kept
// whatever comes. A kept span ends before the frontier and overlaps no open span, so nothing
// left can touch it any more and it moves on.
void DictionarySpanBuffer::settle(std::size_t frontier) {
  if (pending_.empty()) return;
  std::size_t base = pending_[0].start;
  std::size_t limit = 0;
  for (const DetectedSpan& span : pending_) {
    base = std::min(base, span.start);
    limit = std::max(limit, span.end);
  }
  const std::size_t words = (limit - base + 63) / 64;
  kept_bits_.assign(words, 0);
  open_bits_.assign(words, 0);
  order_.resize(pending_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a_index, std::uint32_t b_index) {
    const DetectedSpan& a = pending_[a_index];
    const DetectedSpan& b = pending_[b_index];
    if (a.score != b.score) return a.score > b.score;
    const std::size_t a_length = a.end - a.start;
    const std::size_t b_length = b.end - b.start;
    if (a_length != b_length) return a_length > b_length;
    return a.start < b.start;
  });
  fate_.assign(pending_.size(), kDropped);
  for (const std::uint32_t index : order_) {
    const DetectedSpan& span = pending_[index];
    const std::size_t start = span.start - base;
    const std::size_t end = span.end - base;
    if (any_bit(kept_bits_, start, end)) continue;
    if (span.end > frontier || any_bit(open_bits_, start, end)) {
      fate_[index] = kOpen;
      set_bits(open_bits_, start, end);
    } else {
      fate_[index] = kKept;
      set_bits(kept_bits_, start, end);
    }
  }
  // The open spans stay in the order they came: resolve_overlaps breaks ties of one range by it.
  std::size_t open = 0;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    if (fate_[i] == kKept) kept_.push_back(pending_[i]);
    if (fate_[i] == kOpen) pending_[open++] = pending_[i];
  }
  pending_.resize(open);
  // Settle again only after as many spans again have come: each span is walked a bounded
  // number of times on average.
  limit_ = std::max(batch_, 2 * pending_.size());
}

std::vector<DetectedSpan> DictionarySpanBuffer::finish() {
  settle(std::numeric_limits<std::size_t>::max());
  pending_ = {};
  order_ = {};
  fate_ = {};
  kept_bits_ = {};
  open_bits_ = {};
  return std::move(kept_);
}

}  // namespace mirvak
