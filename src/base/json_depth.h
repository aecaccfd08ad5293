#pragma once

#include <cstddef>
#include <string_view>

namespace mirvak {

// How deep the arrays and objects of JSON from outside (the page's calls, the cloud's answers)
// may nest: writing out, copying or comparing a value recurses once per level.
inline constexpr std::size_t kMaxJsonNesting = 64;

// True when the arrays and objects of the JSON text `text` nest at most `max_depth` levels
// deep. Reads the text once without parsing it (brackets inside strings do not count), so
// it is safe on any input; the text need not be valid JSON.
bool json_nesting_within(std::string_view text, std::size_t max_depth);

}  // namespace mirvak
