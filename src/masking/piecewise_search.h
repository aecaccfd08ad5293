#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "masking/regex_pattern.h"

namespace mirvak {

// Searching a long text piece by piece, each piece on its own thread if wanted, with the answer
// of one find_all over the whole text:
//
//   const auto bounds = split_into_pieces(text, 128 * 1024);
//   pieces[i] = find_in_piece(pattern, text, bounds[i], bounds[i + 1], scratch);  // any thread
//   const auto matches = join_pieces(pattern, text, bounds, pieces, scratch);
//
// `text` is a RegexSubject's text.

// Piece bounds: 0, then a bound about every `piece_bytes` bytes on a character boundary, then
// text.size(). REQUIRES: piece_bytes > 0.
std::vector<std::size_t> split_into_pieces(std::string_view text, std::size_t piece_bytes);

// The matches that find_all's search of the whole text finds from the point where it resumes at
// `begin`, up to the last one that starts before `end` (which may run past `end`). Reads past
// `end` only as far as a match that starts before it needs.
std::vector<RegexMatch> find_in_piece(const RegexPattern& pattern, std::string_view text,
                                      std::size_t begin, std::size_t end, RegexScratch& scratch);

// find_all's matches over the whole text, from find_in_piece of every piece of `bounds`. Where
// a match runs from one piece into the next, the search goes on from its end until it meets a
// point where the next piece's own search resumed too. Each piece is released once it is read,
// so that the pieces and the joined matches are not all held at once.
std::vector<RegexMatch> join_pieces(const RegexPattern& pattern, std::string_view text,
                                    const std::vector<std::size_t>& bounds,
                                    std::vector<std::vector<RegexMatch>>& pieces,
                                    RegexScratch& scratch);

}  // namespace mirvak
