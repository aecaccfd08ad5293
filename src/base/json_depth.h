#pragma once

#include <cstddef>
#include <string_view>

namespace mirvak {

// Bounds of JSON from outside (the page's calls, the cloud's answers), checked on the text before
// it is parsed. Each check reads the text once without parsing it (brackets and the like inside
// strings do not count), so it is safe on any input; the text need not be valid JSON.

// How deep the arrays and objects may nest: writing out, copying or comparing a value recurses
// once per level.
inline constexpr std::size_t kMaxJsonNesting = 64;

// True when the arrays and objects of `text` nest at most `max_depth` levels deep.
bool json_nesting_within(std::string_view text, std::size_t max_depth);

// True when `text` holds at most `max_values` values, counting each string (object keys
// included), number, literal, array and object once: what the parsed value costs grows with it.
bool json_values_within(std::string_view text, std::size_t max_values);

}  // namespace mirvak
