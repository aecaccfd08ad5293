#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvak {

// One character of a folded text and the source bytes it stands for.
struct FoldRecord {
  std::size_t folded_start;  // byte offset of the character in the folded text
  std::size_t source_start;  // first source byte it stands for
  std::size_t source_end;    // one past the last source byte it stands for

  bool operator==(const FoldRecord&) const = default;
};

// A folded copy of a text (Turkish lower case, every White_Space run as one blank) that maps each
// folded character back to the source bytes it came from, so that a search in the folded copy
// yields ranges of the source.
//
// Invariants: the records cover the source in order without gaps or overlaps, folded_start and
// source_start grow strictly, and each record stands for one non-white-space character or one
// maximal run of white space (folded to U+0020), leading and trailing runs included. An
// ill-formed UTF-8 sequence stands for one character that folds to U+FFFD.
//
//   auto folded = FoldedText::build(text);             // `text` must outlive `folded`
//   for (auto [start, end] : folded.find_all(fold_key(name))) mark(text.substr(start, end -
//   start));
class FoldedText {
 public:
  enum class Side { Before, After };

  static FoldedText build(std::string_view source);

  // The folded text of source[begin, end) alone, with its records and word boundaries in terms
  // of the whole source. The same as the part of build(source) for that range when neither
  // bound lies inside a run of white space (a run folds to one blank). REQUIRES: both bounds on
  // character boundaries, begin <= end <= source.size().
  static FoldedText build(std::string_view source, std::size_t begin, std::size_t end);

  // The source ranges [start, end) of every occurrence of `needle` (a fold key) that starts at a
  // character of the folded text and has a word boundary in the source on both sides; in
  // increasing order of start. Occurrences may overlap. An empty needle finds nothing.
  std::vector<std::pair<std::size_t, std::size_t>> find_all(std::string_view needle) const;

  // The source range of the folded bytes [folded_begin, folded_end), or false when no record
  // starts at folded_begin. REQUIRES: folded_begin < folded_end <= folded().size().
  bool source_range(std::size_t folded_begin, std::size_t folded_end, std::size_t& source_start,
                    std::size_t& source_end) const;

  // Before: true at 0, else whether the source character ending at `position` is not
  // alphanumeric. After: true at the end, else whether the character starting there is not.
  bool is_word_boundary(std::size_t position, Side side) const;

  const std::string& folded() const { return folded_; }
  std::string_view source() const { return source_; }

  // One record per character of the folded text, in order. Built on request: the text keeps
  // them in a compact form.
  std::vector<FoldRecord> records() const;

 private:
  // A run of records kept together. Most characters fold to a character of the same byte length
  // ("a" to "a", "Ş" to "ş", one blank to a blank); a run of those has its records at the same
  // offsets in both texts, shifted by a constant, and is kept as one piece. Every other record
  // ("I" to "ı", a run of several blanks to one) is a piece of its own. This keeps a large text's
  // map small: a record per character would take several times the text's own size.
  struct Piece {
    std::size_t folded_start;
    std::size_t source_start;
    std::size_t folded_size;
    std::size_t source_size;
    bool per_character;  // true: a run of same-length characters; false: one record
  };

  // The piece that holds folded byte `position`. REQUIRES: position < folded_.size().
  const Piece& piece_at(std::size_t position) const;
  void append_record(std::size_t source_start, std::size_t source_end, bool same_length);

  std::string folded_;
  std::vector<Piece> pieces_;
  std::string_view source_;
};

}  // namespace mirvak
