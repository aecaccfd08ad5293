#include "account/html_to_text.h"

#include <cstdint>
#include <optional>

#include "base/utf8.h"
#include "base/white_space.h"

namespace mirvak {
namespace {

// A reference is decoded only when its ";" lies this many bytes after the "&" or fewer.
constexpr std::size_t kMaxReferenceSpan = 10;

struct NamedReference {
  std::string_view name;
  std::string_view text;
};
// Spelled exactly so: references are case-sensitive.
constexpr NamedReference kNamedReferences[] = {
    {"lt", "<"},   {"gt", ">"},   {"amp", "&"},  {"quot", "\""}, {"apos", "'"},   {"nbsp", " "},
    {"ouml", "ö"}, {"Ouml", "Ö"}, {"uuml", "ü"}, {"Uuml", "Ü"},  {"ccedil", "ç"}, {"Ccedil", "Ç"},
};

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alphanumeric(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::optional<unsigned> digit_value(char c, unsigned radix) {
  unsigned value = 0;
  if (is_ascii_digit(c)) {
    value = static_cast<unsigned>(c - '0');
  } else if (c >= 'a' && c <= 'f') {
    value = static_cast<unsigned>(c - 'a' + 10);
  } else if (c >= 'A' && c <= 'F') {
    value = static_cast<unsigned>(c - 'A' + 10);
  } else {
    return std::nullopt;
  }
  if (value >= radix) return std::nullopt;
  return value;
}

// "#252", "#xFC", "#XfC", "#+252": one optional "+", then at least one digit and nothing else.
std::optional<char32_t> numeric_reference(std::string_view body) {
  if (body.empty() || body[0] != '#') return std::nullopt;
  body.remove_prefix(1);
  unsigned radix = 10;
  if (!body.empty() && (body[0] == 'x' || body[0] == 'X')) {
    radix = 16;
    body.remove_prefix(1);
  }
  if (!body.empty() && body[0] == '+') body.remove_prefix(1);
  if (body.empty()) return std::nullopt;
  // The span limit keeps the digits few enough that this cannot overflow.
  std::uint64_t value = 0;
  for (char c : body) {
    const auto digit = digit_value(c, radix);
    if (!digit) return std::nullopt;
    value = value * radix + *digit;
  }
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(value);
}

// Appends what the reference `body` (the text between "&" and ";") stands for; false when it is
// no reference this reader knows.
bool append_reference(std::string_view body, std::string& out) {
  for (const auto& named : kNamedReferences) {
    if (body == named.name) {
      out.append(named.text);
      return true;
    }
  }
  const auto code_point = numeric_reference(body);
  if (!code_point) return false;
  append_utf8(out, *code_point);
  return true;
}

bool breaks_line(std::string_view name, bool closing) {
  if (name == "br") return true;
  if (!closing) return false;
  for (std::string_view block : {"p", "div", "li", "tr", "h1", "h2", "h3", "h4"}) {
    if (name == block) return true;
  }
  return false;
}

// Pass 1: tags and references out, line breaks of the block tags in, everything else as it is.
std::string strip_tags(std::string_view source) {
  // Tag names and the ends of script and style are found in a copy with A-Z lower-cased; every
  // byte keeps its position.
  std::string lowered(source);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::string out;
  out.reserve(source.size());
  std::size_t at = 0;
  while (at < source.size()) {
    const char c = source[at];
    if (c == '&') {
      // Only the window a reference may span is searched, so a text full of "&" stays linear.
      const std::size_t semicolon = source.substr(0, at + kMaxReferenceSpan + 1).find(';', at + 1);
      if (semicolon != std::string_view::npos &&
          append_reference(source.substr(at + 1, semicolon - at - 1), out)) {
        at = semicolon + 1;
      } else {
        out.push_back('&');
        ++at;
      }
      continue;
    }
    if (c != '<') {
      out.push_back(c);
      ++at;
      continue;
    }
    const std::size_t close = source.find('>', at + 1);
    if (close == std::string_view::npos) break;
    std::string_view tag = std::string_view(lowered).substr(at + 1, close - at - 1);
    const bool closing = !tag.empty() && tag[0] == '/';
    while (!tag.empty() && tag[0] == '/') tag.remove_prefix(1);
    const std::string_view name = take_ascii_alphanumeric(tag);
    if (!closing && (name == "script" || name == "style")) {
      const std::string end_tag = name == "script" ? "</script" : "</style";
      const std::size_t end = lowered.find(end_tag, at);
      if (end == std::string::npos) break;
      const std::size_t end_close = source.find('>', end + end_tag.size());
      if (end_close == std::string_view::npos) break;
      at = end_close + 1;
      continue;
    }
    if (breaks_line(name, closing)) out.push_back('\n');
    at = close + 1;
  }
  return out;
}

}  // namespace

std::string_view take_ascii_alphanumeric(std::string_view text) {
  std::size_t length = 0;
  while (length < text.size() && is_ascii_alphanumeric(text[length])) ++length;
  return text.substr(0, length);
}

std::string html_to_text(std::string_view html) {
  const std::string stripped = strip_tags(html);

  // Pass 2: collapse white space per line and keep at most one blank line in a row. A "\r"
  // before a "\n" is white space of its line and goes with it.
  std::string out;
  out.reserve(stripped.size());
  bool after_blank = false;
  std::size_t start = 0;
  while (start < stripped.size()) {
    std::size_t end = stripped.find('\n', start);
    if (end == std::string::npos) end = stripped.size();
    const auto words = split_white_space(std::string_view(stripped).substr(start, end - start));
    if (words.empty()) {
      if (!after_blank) out.push_back('\n');
      after_blank = true;
    } else {
      for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out.push_back(' ');
        out.append(words[i]);
      }
      out.push_back('\n');
      after_blank = false;
    }
    start = end + 1;
  }
  return std::string(trim_white_space(out));
}

}  // namespace mirvak
