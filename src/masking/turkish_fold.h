#pragma once

#include <string>
#include <string_view>

namespace mirvak {

// Turkish-aware lower case, one character for one character: "I" becomes "ı", "İ" becomes "i",
// every other character its simple Unicode lower-case mapping (no context rules, no
// normalisation). Ill-formed UTF-8 bytes become U+FFFD.
std::string turkish_lowercase(std::string_view text);

// The search key of a text: Turkish lower case, split at White_Space, pieces joined by one blank.
// Empty for an empty or all-white-space text; fold_key(fold_key(x)) == fold_key(x).
std::string fold_key(std::string_view text);

// `text` without its White_Space characters.
std::string remove_whitespace(std::string_view text);

}  // namespace mirvak
