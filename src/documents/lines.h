#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The lines of `text`: "\r\n" and "\n" end a line, a final line break adds no empty line, a
// lone "\r" stays inside its line. At least one line (an empty text gives one empty line).
std::vector<std::string> split_lines(std::string_view text);

// `text` made fit for an XML 1.0 document: form feeds and vertical tabs (common in extracted
// text) become line feeds, the other characters XML 1.0 forbids (C0 controls other than tab,
// line feed and carriage return; U+FFFE; U+FFFF) are dropped, and ill-formed UTF-8 becomes
// U+FFFD.
std::string xml_safe_text(std::string_view text);

}  // namespace mirvak
