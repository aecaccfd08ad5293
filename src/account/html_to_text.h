#pragma once

#include <string>
#include <string_view>

namespace mirvak {

// The plain text of a court decision's HTML, lines separated by "\n". Tags are dropped, "br"
// tags and the ends of "p", "div", "li", "tr" and "h1"-"h4" break lines, script and style
// elements are left out with their content, and the character references a decision uses are
// decoded (others stay as written). Each line's white space is collapsed to single spaces, at
// most one blank line stands in a row, and the whole is trimmed. Never fails: malformed HTML only
// changes which text comes out (a "<" without a later ">" ends the text).
std::string html_to_text(std::string_view html);

// The leading run of ASCII letters and digits of `text`.
std::string_view take_ascii_alphanumeric(std::string_view text);

}  // namespace mirvak
