#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirvak {

// Small Unicode helpers shared by the masking. Code points are ICU's UChar32: a negative value
// stands for an ill-formed UTF-8 sequence.

// Decodes the character that starts at `offset` and moves `offset` past it. An ill-formed
// sequence gives a negative value and moves past its maximal ill-formed part (at least one byte).
// REQUIRES: offset < text.size().
std::int32_t next_code_point(std::string_view text, std::size_t& offset);

// Decodes the character that ends at `offset` and moves `offset` to its start.
// REQUIRES: 0 < offset <= text.size().
std::int32_t previous_code_point(std::string_view text, std::size_t& offset);

// Appends the UTF-8 form of a valid code point.
void append_utf8(std::string& out, std::int32_t code_point);

// The Unicode White_Space property (ICU's UCHAR_WHITE_SPACE, so NBSP and U+0085 count).
bool is_white_space_code_point(std::int32_t code_point);

// Alphabetic, or of a numeric general category (Nd, Nl, No). Ill-formed bytes are not.
bool is_alphanumeric_code_point(std::int32_t code_point);

// The Turkish lower case of one character: I -> ı, İ -> i, otherwise the simple Unicode
// lower-case mapping. An ill-formed sequence stands for U+FFFD.
std::int32_t turkish_lower_code_point(std::int32_t code_point);

// Whether every byte sequence of `text` is well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
bool is_valid_utf8(std::string_view text);

}  // namespace mirvak
