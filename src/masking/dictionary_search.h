#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Finds every occurrence of many needles in one text in a single pass (an Aho-Corasick
// automaton over bytes, turned into a table with one step per byte of text), so that searching a
// text for a dictionary of names costs one pass of the text however many names there are, plus
// the occurrences found. The table takes (number of distinct needle bytes + 1) x 4 bytes per
// needle byte.
class DictionarySearch {
 public:
  struct Occurrence {
    std::size_t needle;  // index into the needles given to the constructor
    std::size_t start;   // byte offset of the occurrence in the text searched
    std::size_t end;     // one past its last byte

    bool operator==(const Occurrence&) const = default;
  };

  // Empty needles never match. Needles may repeat; each copy reports its own occurrences.
  explicit DictionarySearch(const std::vector<std::string>& needles);

  // Every byte-exact occurrence of every needle, overlapping ones included, ordered by end and,
  // for one end, longest first (copies of one needle in index order).
  std::vector<Occurrence> find_all(std::string_view text) const;

  // visit(occurrence) for each occurrence find_all gives, in its order, without keeping them.
  template <typename Visit>
  void for_each_occurrence(std::string_view text, Visit&& visit) const;

  // The length of the longest needle, in bytes.
  std::size_t longest_needle() const { return longest_; }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  struct Node {
    std::uint32_t first_child = kNone;
    std::uint32_t next_sibling = kNone;
    std::uint32_t fail = 0;
    std::uint32_t output = kNone;        // nearest node on the fail chain where a needle ends
    std::uint32_t first_needle = kNone;  // first needle ending here; more through next_needle_
    std::uint8_t byte = 0;
  };

  std::uint32_t child(std::uint32_t node, std::uint8_t byte) const;
  std::uint32_t add_child(std::uint32_t node, std::uint8_t byte);

  std::vector<Node> nodes_;
  std::array<std::uint32_t, 256> root_children_;
  std::vector<std::uint32_t> next_needle_;
  std::vector<std::size_t> needle_sizes_;
  std::size_t longest_ = 0;
  // The automaton as a table with one row per node, in breadth-first order: byte_class_ maps
  // each byte to a column (0 for bytes no needle holds), steps_[row * classes_ + column] is the
  // next row, and hits_[row] the first node (in nodes_) on the row's fail chain where a needle
  // ends (its own node included), or kNone.
  std::array<std::uint32_t, 256> byte_class_{};
  std::size_t classes_ = 1;
  std::vector<std::uint32_t> steps_;
  std::vector<std::uint32_t> hits_;
};

template <typename Visit>
void DictionarySearch::for_each_occurrence(std::string_view text, Visit&& visit) const {
  if (nodes_.size() == 1) return;
  const std::uint32_t* steps = steps_.data();
  const std::uint32_t* hits = hits_.data();
  const std::size_t classes = classes_;
  std::uint32_t state = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    state = steps[state * classes + byte_class_[static_cast<std::uint8_t>(text[i])]];
    for (std::uint32_t hit = hits[state]; hit != kNone; hit = nodes_[hit].output) {
      for (std::uint32_t needle = nodes_[hit].first_needle; needle != kNone;
           needle = next_needle_[needle]) {
        visit(Occurrence{needle, i + 1 - needle_sizes_[needle], i + 1});
      }
    }
  }
}

}  // namespace mirvak
