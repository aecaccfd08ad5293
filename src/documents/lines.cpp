/*
 * Cuts text into lines and makes text fit for XML, in two independent functions that each go
 * through the input once and build new strings.
 */
#include "documents/lines.h"

#include "base/utf8.h"

namespace mirvak {

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));  // not empty: start < size
      break;
    }
    std::string_view line = text.substr(start, end - start);
    // Only one "\r" goes: "a\r\r\n" gives "a\r".
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  // Reached with no lines only for an empty text; "\n" has already given its one empty line.
  if (lines.empty()) lines.emplace_back();
  return lines;
}

std::string xml_safe_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t offset = 0;
  while (offset < text.size()) {
    const std::size_t start = offset;
    // Moves `offset` past what it read, the loop's only step forward; accepted characters are then
    // copied as their original bytes.
    const std::int32_t code_point = next_code_point(text, offset);
    if (code_point < 0) {
      append_utf8(out, U'\uFFFD');
    } else if (code_point == '\f' || code_point == '\v') {
      out += '\n';
    } else if ((code_point < 0x20 && code_point != '\t' && code_point != '\n' &&
                code_point != '\r') ||
               code_point == 0xFFFE || code_point == 0xFFFF) {
      // Not allowed anywhere in an XML 1.0 document, not even as a character reference.
    } else {
      out.append(text.substr(start, offset - start));
    }
  }
  return out;
}

}  // namespace mirvak
