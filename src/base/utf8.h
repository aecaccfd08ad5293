#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mirvak {

// UTF-8 stepping shared by the areas. Code points are ICU's UChar32: a negative value stands
// for an ill-formed sequence.

// Whether `byte` continues a UTF-8 sequence (10xxxxxx) instead of starting a character: a cut
// before it would split a character.
constexpr bool is_utf8_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Decodes the character that starts at `offset` and moves `offset` past it. An ill-formed
// sequence gives a negative value and moves past its maximal ill-formed part (at least one byte).
// REQUIRES: offset < text.size().
std::int32_t next_code_point(std::string_view text, std::size_t& offset);

// Decodes the character that ends at `offset` and moves `offset` to its start.
// REQUIRES: 0 < offset <= text.size().
std::int32_t previous_code_point(std::string_view text, std::size_t& offset);

// The number of characters of `text`: Unicode scalar values, where an ill-formed sequence (as
// next_code_point steps over it) counts as one.
std::size_t character_count(std::string_view text);

// The number of UTF-16 code units of `text`: two for a character at or above U+10000, one for
// every other; an ill-formed sequence counts as one (the U+FFFD it stands for).
std::size_t utf16_length(std::string_view text);

// Appends the UTF-8 form of a scalar value.
void append_utf8(std::string& out, char32_t code_point);

// The first `count` characters of `text`, cut at a character boundary; an ill-formed sequence
// counts as one character. The whole text when it is shorter.
std::string_view first_code_points(std::string_view text, std::size_t count);

// `bytes` decoded as UTF-8 with every ill-formed sequence replaced by U+FFFD (one per
// maximal ill-formed subpart, as the Unicode standard recommends).
std::string utf8_lossy(std::span<const std::uint8_t> bytes);
std::string utf8_lossy(std::string_view bytes);

// `text` with full Unicode lower-case mapping in the root locale ("İ" gives "i" and a combining
// dot above; "I" never gives the Turkish dotless "ı").
std::string lower_case_root(std::string_view text);

// `text` with full Unicode upper-case mapping in the root locale ("i" gives "I", "ß" gives "SS").
std::string upper_case_root(std::string_view text);

// Whether every byte sequence of `text` is well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
bool is_valid_utf8(std::string_view text);

}  // namespace mirvak
