/*
 * Folds text for searching and keeps a map from the folded bytes back to the source. The build
 * walks the source once, appending each folded character or run and then its record, and the map
 * merges neighbouring records whose lengths did not change. A search runs on the folded bytes,
 * translates each match through the map, and tests word boundaries on the source itself.
 */
#include "masking/folded_text.h"

#include <algorithm>

#include "base/utf8.h"
#include "masking/unicode_text.h"

namespace mirvak {

void FoldedText::append_record(std::size_t source_start, std::size_t source_end, bool same_length) {
  // Called after the record's folded character was appended: pieces cover folded_ up to the
  // start of that character.
  const std::size_t source_size = source_end - source_start;
  // Taken from the last piece, as folded_ already holds the new bytes; the pieces thus cover
  // folded_ without gaps.
  const std::size_t folded_start =
      pieces_.empty() ? 0 : pieces_.back().folded_start + pieces_.back().folded_size;
  // Where every character keeps its length, one offset serves both sides, so a 3-byte run followed
  // by a 2-byte letter becomes one piece of 5. A record that changes length stays a piece of its
  // own and maps only as a whole.
  if (same_length && !pieces_.empty() && pieces_.back().per_character) {
    pieces_.back().folded_size += source_size;
    pieces_.back().source_size += source_size;
    return;
  }
  pieces_.push_back(
      {folded_start, source_start, folded_.size() - folded_start, source_size, same_length});
}

FoldedText FoldedText::build(std::string_view source) { return build(source, 0, source.size()); }

// Offsets in the map count from the start of `whole`, not from `begin`, so ranges found in a part
// need no shifting.
FoldedText FoldedText::build(std::string_view whole, std::size_t begin, std::size_t end) {
  FoldedText text;
  text.source_ = whole;
  // The folding stops at `end`: nothing past it is read.
  const std::string_view source = whole.substr(0, end);
  text.folded_.reserve((end - begin) + (end - begin) / 8);
  std::size_t offset = begin;
  while (offset < source.size()) {
    const std::size_t start = offset;
    const auto byte = static_cast<unsigned char>(source[offset]);
    // ASCII first: most of a Turkish legal text is ASCII and needs no Unicode data.
    // A run of such characters, single blanks between words included, folds byte for byte.
    const auto plain_ascii = [](unsigned char c) {
      // Left out are `I`, which grows to two bytes, and white space, whose runs shrink to one
      // blank: neither can be copied byte for byte.
      return c < 0x80 && c != 'I' && c != ' ' && !(c >= 0x09 && c <= 0x0D);
    };
    const auto plain_at = [&](std::size_t i) {
      const auto c = static_cast<unsigned char>(source[i]);
      // A blank joins the run only between plain characters. In "a b" all three bytes form one
      // run; in "a  b" the run ends after "a", and both blanks go to the white-space branch below.
      if (c == ' ') {
        return i > offset && i + 1 < source.size() &&
               plain_ascii(static_cast<unsigned char>(source[i + 1]));
      }
      return plain_ascii(c);
    };
    if (plain_ascii(byte)) {
      std::size_t run_end = offset + 1;
      while (run_end < source.size() && plain_at(run_end)) ++run_end;
      const std::size_t folded_start = text.folded_.size();
      text.folded_.resize(folded_start + (run_end - offset));
      char* out = text.folded_.data() + folded_start;
      for (std::size_t i = offset; i < run_end; ++i) {
        const auto c = static_cast<unsigned char>(source[i]);
        *out++ = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
      }
      text.append_record(start, run_end, /*same_length=*/true);
      offset = run_end;
      continue;
    }
    if (byte == 'I') {
      ++offset;
      text.folded_.append("\xC4\xB1");  // ı
      text.append_record(start, offset, /*same_length=*/false);
      continue;
    }
    const std::int32_t code_point = next_code_point(source, offset);
    if (is_white_space_code_point(code_point)) {
      std::size_t run_end = offset;
      while (run_end < source.size()) {
        std::size_t next = run_end;
        if (!is_white_space_code_point(next_code_point(source, next))) break;
        run_end = next;
      }
      offset = run_end;
      text.folded_.push_back(' ');
      // A lone one-byte blank keeps its length and can join a per-character piece; a longer run,
      // or a single white-space character of several bytes, maps as a whole.
      text.append_record(start, run_end, /*same_length=*/run_end - start == 1);
      continue;
    }
    const std::size_t before = text.folded_.size();
    append_utf8(text.folded_, turkish_lower_code_point(code_point));
    text.append_record(start, offset, text.folded_.size() - before == offset - start);
  }
  return text;
}

// The last piece starting at or before `position`: with starts 0, 5 and 7, position 6 gives the
// piece at 5. REQUIRES: at least one piece; the first starts at 0, so std::prev has an element to
// step back to.
const FoldedText::Piece& FoldedText::piece_at(std::size_t position) const {
  const auto after = std::upper_bound(
      pieces_.begin(), pieces_.end(), position,
      [](std::size_t value, const Piece& piece) { return value < piece.folded_start; });
  return *std::prev(after);
}

std::vector<FoldRecord> FoldedText::records() const {
  std::vector<FoldRecord> records;
  for (const Piece& piece : pieces_) {
    if (!piece.per_character) {
      records.push_back(
          {piece.folded_start, piece.source_start, piece.source_start + piece.source_size});
      continue;
    }
    // Splits a merged piece back into characters; the distance from the piece's start is the same
    // in the source.
    const std::size_t end = piece.folded_start + piece.folded_size;
    std::size_t position = piece.folded_start;
    while (position < end) {
      std::size_t next = position + 1;
      while (next < end && is_utf8_continuation(folded_[next])) ++next;
      records.push_back({position, piece.source_start + (position - piece.folded_start),
                         piece.source_start + (next - piece.folded_start)});
      position = next;
    }
  }
  return records;
}

// REQUIRES: folded_begin < folded_end, within the folded text. A range that begins inside a folded
// character gives false, while one that ends inside is widened to the whole character or
// white-space run. If the `I` at source byte 4 folds to bytes 4 and 5, then [4, 5) gives source
// [4, 5) and [5, 6) gives false.
bool FoldedText::source_range(std::size_t folded_begin, std::size_t folded_end,
                              std::size_t& source_start, std::size_t& source_end) const {
  const Piece& first = piece_at(folded_begin);
  if (first.per_character) {
    if (is_utf8_continuation(folded_[folded_begin])) return false;
    source_start = first.source_start + (folded_begin - first.folded_start);
  } else {
    if (folded_begin != first.folded_start) return false;
    source_start = first.source_start;
  }
  // The record that holds the last byte ends the range.
  const Piece& last = piece_at(folded_end - 1);
  if (last.per_character) {
    const std::size_t piece_end = last.folded_start + last.folded_size;
    std::size_t next = folded_end;
    while (next < piece_end && is_utf8_continuation(folded_[next])) ++next;
    source_end = last.source_start + (next - last.folded_start);
  } else {
    source_end = last.source_start + last.source_size;
  }
  return true;
}

// `needle` must be folded already, as it is compared byte for byte with the folded text.
std::vector<std::pair<std::size_t, std::size_t>> FoldedText::find_all(
    std::string_view needle) const {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  if (needle.empty()) return ranges;
  std::size_t first_character = 0;
  (void)next_code_point(needle, first_character);
  const std::string_view folded = folded_;
  std::size_t position = 0;
  while (position < folded.size()) {
    const std::size_t match = folded.find(needle, position);
    if (match == std::string_view::npos) break;
    std::size_t start = 0;
    std::size_t end = 0;
    if (source_range(match, match + needle.size(), start, end) &&
        is_word_boundary(start, Side::Before) && is_word_boundary(end, Side::After)) {
      ranges.emplace_back(start, end);
    }
    // Moving on by one character rather than the whole match finds overlapping ones too: "ali ali"
    // occurs in "ali ali ali" at 0 and at 4.
    position = match + first_character;
  }
  return ranges;
}

// `position` is an offset in the whole source, so a name at the edge of a folded part is still
// judged by its real neighbour. Either end of the text counts as a boundary.
bool FoldedText::is_word_boundary(std::size_t position, Side side) const {
  if (side == Side::Before) {
    if (position == 0) return true;
    return !is_alphanumeric_code_point(previous_code_point(source_, position));
  }
  if (position >= source_.size()) return true;
  return !is_alphanumeric_code_point(next_code_point(source_, position));
}

}  // namespace mirvak
