#include "masking/dictionary_search.h"

#include <algorithm>

namespace mirvak {

DictionarySearch::DictionarySearch(const std::vector<std::string>& needles)
    : next_needle_(needles.size(), kNone), needle_sizes_(needles.size()) {
  root_children_.fill(kNone);
  // At most one node per needle byte: reserving once keeps the nodes from being copied as the
  // trie grows.
  std::size_t bytes = 1;
  for (const std::string& needle : needles) bytes += needle.size();
  nodes_.reserve(bytes);
  nodes_.emplace_back();  // the root
  for (std::size_t index = 0; index < needles.size(); ++index) {
    const std::string& needle = needles[index];
    needle_sizes_[index] = needle.size();
    longest_ = std::max(longest_, needle.size());
    if (needle.empty()) continue;
    std::uint32_t node = 0;
    for (char c : needle) {
      const auto byte = static_cast<std::uint8_t>(c);
      const std::uint32_t next = child(node, byte);
      node = next != kNone ? next : add_child(node, byte);
    }
    // Keep the needles of one node in index order.
    auto* link = &nodes_[node].first_needle;
    while (*link != kNone) link = &next_needle_[*link];
    *link = static_cast<std::uint32_t>(index);
  }

  // Fail and output links, breadth first so that every shorter suffix is linked before it is used.
  std::vector<std::uint32_t> queue;
  queue.reserve(nodes_.size());
  for (std::uint32_t c = nodes_[0].first_child; c != kNone; c = nodes_[c].next_sibling) {
    nodes_[c].fail = 0;
    queue.push_back(c);
  }
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::uint32_t node = queue[head];
    for (std::uint32_t c = nodes_[node].first_child; c != kNone; c = nodes_[c].next_sibling) {
      const std::uint8_t byte = nodes_[c].byte;
      std::uint32_t fail = nodes_[node].fail;
      std::uint32_t target = child(fail, byte);
      while (target == kNone && fail != 0) {
        fail = nodes_[fail].fail;
        target = child(fail, byte);
      }
      nodes_[c].fail = target == kNone ? 0 : target;
      const Node& suffix = nodes_[nodes_[c].fail];
      nodes_[c].output = suffix.first_needle != kNone ? nodes_[c].fail : suffix.output;
      queue.push_back(c);
    }
  }

  // The table, row by row in breadth-first order: a missing child follows the fail link, whose
  // row is complete already. Rows are numbered in that order too, so that the shallow states a
  // text visits most lie together.
  for (std::size_t node = 1; node < nodes_.size(); ++node) {
    std::uint32_t& column = byte_class_[nodes_[node].byte];
    if (column == 0) column = static_cast<std::uint32_t>(classes_++);
  }
  queue.insert(queue.begin(), 0);
  std::vector<std::uint32_t> row_of(nodes_.size());
  for (std::size_t row = 0; row < queue.size(); ++row)
    row_of[queue[row]] = static_cast<std::uint32_t>(row);
  steps_.assign(nodes_.size() * classes_, 0);
  hits_.resize(nodes_.size());
  for (const std::uint32_t node : queue) {
    std::uint32_t* row = &steps_[row_of[node] * classes_];
    if (node != 0) {
      const std::uint32_t* fail_row = &steps_[row_of[nodes_[node].fail] * classes_];
      std::copy(fail_row, fail_row + classes_, row);
    }
    for (std::uint32_t c = nodes_[node].first_child; c != kNone; c = nodes_[c].next_sibling) {
      row[byte_class_[nodes_[c].byte]] = row_of[c];
    }
    hits_[row_of[node]] = nodes_[node].first_needle != kNone ? node : nodes_[node].output;
  }
}

std::uint32_t DictionarySearch::child(std::uint32_t node, std::uint8_t byte) const {
  if (node == 0) return root_children_[byte];
  for (std::uint32_t c = nodes_[node].first_child; c != kNone; c = nodes_[c].next_sibling) {
    if (nodes_[c].byte == byte) return c;
  }
  return kNone;
}

std::uint32_t DictionarySearch::add_child(std::uint32_t node, std::uint8_t byte) {
  const auto created = static_cast<std::uint32_t>(nodes_.size());
  Node fresh;
  fresh.byte = byte;
  fresh.next_sibling = nodes_[node].first_child;
  nodes_.push_back(fresh);
  nodes_[node].first_child = created;
  if (node == 0) root_children_[byte] = created;
  return created;
}

std::vector<DictionarySearch::Occurrence> DictionarySearch::find_all(std::string_view text) const {
  std::vector<Occurrence> found;
  for_each_occurrence(text, [&](const Occurrence& occurrence) { found.push_back(occurrence); });
  return found;
}

}  // namespace mirvak
