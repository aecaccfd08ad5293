#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace mirvak {

// `text` with full Unicode lower-case mapping in the root locale ("İ" gives "i" and a combining
// dot above; "I" never gives the Turkish dotless "ı").
std::string lower_case_root(std::string_view text);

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

}  // namespace mirvak
