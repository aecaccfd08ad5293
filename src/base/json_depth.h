#pragma once

#include <cstddef>
#include <string_view>

namespace mirvak {

// True when the arrays and objects of the JSON text `text` nest at most `max_depth` levels
// deep. Reads the text once without parsing it (brackets inside strings do not count), so
// it is safe on any input; the text need not be valid JSON.
bool json_nesting_within(std::string_view text, std::size_t max_depth);

}  // namespace mirvak
