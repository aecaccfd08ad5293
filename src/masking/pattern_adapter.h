#pragma once

#include <string>
#include <string_view>

namespace mirvak {

// Rewrites `\b` and `\s` of a pattern to their Unicode meanings for the engine (see
// RegexPattern): `\b` to a test on Unicode word characters, `\s` to the White_Space characters.
// A construct the rewriting does not handle is a fault of the program: pattern_fault.
std::string adapt_pattern(std::string_view pattern);

// Reports a pattern the program should never have built, then ends the process.
[[noreturn]] void pattern_fault(std::string_view pattern, std::string_view reason);

}  // namespace mirvak
