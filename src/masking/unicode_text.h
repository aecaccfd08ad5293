#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf8.h"

namespace mirvak {

// Small Unicode helpers shared by the masking. Code points are ICU's UChar32: a negative value
// stands for an ill-formed UTF-8 sequence.

// The Unicode White_Space property (ICU's UCHAR_WHITE_SPACE, so NBSP and U+0085 count).
bool is_white_space_code_point(std::int32_t code_point);

// Alphabetic, or of a numeric general category (Nd, Nl, No). Ill-formed bytes are not.
bool is_alphanumeric_code_point(std::int32_t code_point);

// Of the general category Letter (L): what `\p{L}` matches. Ill-formed bytes are not.
bool is_letter_code_point(std::int32_t code_point);

// Of the general category Ll or Lu: what `[\p{Ll}\p{Lu}]` matches.
bool is_cased_letter_code_point(std::int32_t code_point);

// The words of text[start, end): its runs of code points that are not White_Space, as
// [start, end) byte ranges.
std::vector<std::pair<std::size_t, std::size_t>> words_between(std::string_view text,
                                                               std::size_t start, std::size_t end);

// The Turkish lower case of one character: I -> ı, İ -> i, otherwise the simple Unicode
// lower-case mapping. An ill-formed sequence stands for U+FFFD.
std::int32_t turkish_lower_code_point(std::int32_t code_point);

}  // namespace mirvak
