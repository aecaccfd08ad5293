#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mirvak {

// Decodes the character of `text` starting at byte `offset` and moves `offset` past it. An
// ill-formed sequence gives -1 and moves past its maximal ill-formed subpart.
// REQUIRES: offset < text.size().
std::int32_t next_code_point(std::string_view text, std::size_t& offset);

// `text` with full Unicode lower-case mapping in the root locale ("İ" gives "i" and a combining
// dot above; "I" never gives the Turkish dotless "ı").
std::string lower_case_root(std::string_view text);

// Whether `bytes` are well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes);

// `bytes` decoded as UTF-8 with every ill-formed sequence replaced by U+FFFD (one per
// maximal ill-formed subpart, as the Unicode standard recommends).
std::string utf8_lossy(std::span<const std::uint8_t> bytes);
std::string utf8_lossy(std::string_view bytes);

// The number of Unicode scalar values in well-formed UTF-8 `text`.
std::size_t utf8_code_point_count(std::string_view text);

// The first `count` scalar values of well-formed UTF-8 `text` (all of it when shorter).
std::string_view utf8_prefix(std::string_view text, std::size_t count);

// The number of UTF-16 code units of well-formed UTF-8 `text`: two for a character at or above
// U+10000, one for every other.
std::size_t utf16_length(std::string_view text);

// `text` with every occurrence of `from` (not empty) replaced by `to`, scanning left to right
// and going on after each replacement.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// Appends the UTF-8 form of `code_point` (a scalar value) to `out`.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace mirvak
