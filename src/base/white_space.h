#pragma once

#include <string_view>
#include <vector>

namespace mirvak {

// Whether a code point has the Unicode White_Space property (NBSP and U+0085 included).
bool is_white_space(char32_t code_point);

// `text` without leading and trailing White_Space. Invalid UTF-8 bytes are not white space.
std::string_view trim_white_space(std::string_view text);

// The non-empty runs of `text` between White_Space characters.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace mirvak
