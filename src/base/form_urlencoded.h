#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvak {

// The application/x-www-form-urlencoded form of web queries, as browsers write and read it.

// `text` in the form: ASCII letters, digits and "*-._" stay, a space becomes "+", every other
// byte becomes "%" and two upper-case hex digits.
std::string form_urlencode(std::string_view text);

// "name=value" pairs joined by "&", each side encoded as above; "" for no pairs.
std::string form_urlencode_pairs(const std::vector<std::pair<std::string, std::string>>& pairs);

// The pairs of a query (without its "?"), in order: empty pieces between "&" are skipped, a
// piece without "=" has the empty value, "+" is a space, "%" with two hex digits is that byte
// (any other "%" stays), and ill-formed UTF-8 becomes U+FFFD.
std::vector<std::pair<std::string, std::string>> form_urldecode(std::string_view query);

}  // namespace mirvak
