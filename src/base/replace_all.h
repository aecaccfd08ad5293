#pragma once

#include <string>
#include <string_view>

namespace mirvak {

// `text` with every occurrence of `from` (not empty) replaced by `to`, scanning left to right
// and going on after each replacement.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

}  // namespace mirvak
