/*
 * Gathers one source's candidate spans in the order they are added, dropping empty or reversed
 * ranges and kinds that are not enabled; spans() hands out the list itself, so a caller can change
 * it.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "masking/detector.h"

namespace mirvak {

// The spans one source finds, of the enabled kinds only.
class SpanCollector {
 public:
  explicit SpanCollector(EntityKindSet enabled) : enabled_(enabled) {}

  void add(std::size_t start, std::size_t end, std::uint8_t score, EntityKind kind) {
    if (end > start && enabled_.contains(kind)) spans_.push_back({start, end, score, kind});
  }
  // Lets a source skip work on a kind whose spans add would drop.
  bool accepts(EntityKind kind) const { return enabled_.contains(kind); }
  std::vector<DetectedSpan>& spans() { return spans_; }

 private:
  EntityKindSet enabled_;
  std::vector<DetectedSpan> spans_;
};

}  // namespace mirvak
