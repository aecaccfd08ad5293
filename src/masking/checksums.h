#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace mirvak {

// The values of the ASCII digits of `text`, in order; none when any character is not "0".."9"
// (digits of other scripts included). The empty text gives the empty list.
std::optional<std::vector<std::uint8_t>> digits_of(std::string_view text);

// The Turkish national identity number: 11 ASCII digits, the first not 0, with both check digits.
bool is_valid_tckn(std::string_view text);

// The Turkish tax number: 10 ASCII digits whose last is the check digit of the first nine.
bool is_valid_vkn(std::string_view text);

// A Turkish IBAN: after removing White_Space, 26 ASCII letters or digits beginning "TR" whose
// ISO 7064 MOD 97-10 check holds.
bool is_valid_iban(std::string_view text);

}  // namespace mirvak
