#include "masking/pattern_adapter.h"

#include <unicode/uchar.h>
#include <unicode/uset.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/concat.h"
#include "masking/unicode_text.h"

namespace mirvak {
namespace {

// Word characters as Unicode defines `\w`. The engine's own `\w` under UCP is letters, numbers
// and "_" only, which would put a boundary inside a word spelled with a combining mark.
constexpr std::string_view kWordClass = R"([\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control}])";

std::string code_point_escape(UChar32 code_point) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(code_point));
  return buffer;
}

// The White_Space characters as the inside of a character class, from ICU's property data.
std::string white_space_ranges() {
  UErrorCode status = U_ZERO_ERROR;
  USet* set = uset_openEmpty();
  uset_applyIntPropertyValue(set, UCHAR_WHITE_SPACE, 1, &status);
  if (U_FAILURE(status)) pattern_fault("\\s", u_errorName(status));
  std::string ranges;
  const int32_t count = uset_getItemCount(set);
  for (int32_t i = 0; i < count; ++i) {
    UChar32 first = 0;
    UChar32 last = 0;
    status = U_ZERO_ERROR;
    uset_getItem(set, i, &first, &last, nullptr, 0, &status);
    if (U_FAILURE(status)) pattern_fault("\\s", u_errorName(status));
    ranges += code_point_escape(first);
    if (last != first) {
      ranges += '-';
      ranges += code_point_escape(last);
    }
  }
  uset_close(set);
  return ranges;
}

const std::string& white_space_class_body() {
  static const std::string body = white_space_ranges();
  return body;
}

bool is_ascii_alphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A word character in the sense of kWordClass.
bool is_word_code_point(std::int32_t code_point) {
  if (code_point < 0) return false;
  const auto category = u_charType(code_point);
  return u_hasBinaryProperty(code_point, UCHAR_ALPHABETIC) ||
         u_hasBinaryProperty(code_point, UCHAR_JOIN_CONTROL) || category == U_NON_SPACING_MARK ||
         category == U_COMBINING_SPACING_MARK || category == U_ENCLOSING_MARK ||
         category == U_DECIMAL_DIGIT_NUMBER || category == U_CONNECTOR_PUNCTUATION;
}

// Rewrites `\b` and `\s` to their Unicode meanings; see RegexPattern.
//
// A `\b` next to an atom that always consumes a word character needs only the test of the other
// side: before such an atom it is "no word character before", after one "no word character
// next". Besides being cheaper, a pattern that begins with the short form still lets the engine
// skip ahead to the characters that can start a match, which the two-sided test hides from it.
class PatternAdapter {
 public:
  explicit PatternAdapter(std::string_view pattern) : pattern_(pattern) {}

  std::string adapt() {
    const std::string word(kWordClass);
    const std::string both_sides =
        concat({"(?:(?<=", word, ")(?!", word, ")|(?<!", word, ")(?=", word, "))"});
    std::string out;
    out.reserve(pattern_.size() * 2);
    bool after_word = false;  // the atom just before always ended with a word character
    std::size_t i = 0;
    while (i < pattern_.size()) {
      const char c = pattern_[i];
      if (c == '\\' && at(i + 1) == 'b') {
        const auto next = scan_atom(i + 2);
        if (after_word) {
          out += concat({"(?!", word, ")"});
        } else if (next && next->word_only && quantifier_minimum(next->end).first >= 1) {
          out += concat({"(?<!", word, ")"});
        } else {
          out += both_sides;
        }
        i += 2;
        continue;  // zero width: what stands before it still stands before the next atom
      }
      if (c == '(') {
        out += '(';
        ++i;
        if (at(i) == '?') {
          const std::string_view rest = pattern_.substr(i);
          std::size_t prefix = 0;
          for (std::string_view known : {"?:", "?=", "?!", "?<=", "?<!"}) {
            if (rest.starts_with(known)) prefix = known.size();
          }
          if (prefix == 0) fault("uses a group form without a rewrite");
          out += rest.substr(0, prefix);
          i += prefix;
        }
        after_word = false;
        continue;
      }
      if (c == '|' || c == '^' || c == '$') {
        out += c;
        ++i;
        after_word = false;
        continue;
      }
      if (c == ')') {
        out += c;
        i = copy_quantifier(i + 1, out).second;
        after_word = false;  // a group's last character is not looked into
        continue;
      }
      const auto atom = scan_atom(i);
      if (!atom) fault("has a quantifier without an atom");
      emit_atom(i, atom->end, out);
      const auto [minimum, end] = copy_quantifier(atom->end, out);
      after_word = atom->word_only && minimum >= 1;
      i = end;
    }
    return out;
  }

 private:
  struct Atom {
    std::size_t end;  // one past the atom, before its quantifier
    bool word_only;   // every character it can match is a word character
  };

  char at(std::size_t i) const { return i < pattern_.size() ? pattern_[i] : '\0'; }

  [[noreturn]] void fault(std::string_view reason) const { pattern_fault(pattern_, reason); }

  // The atom that starts at `i`, or none where no atom starts (end, "|", ")", "^", "$", a
  // quantifier, "\b").
  std::optional<Atom> scan_atom(std::size_t i) const {
    if (i >= pattern_.size()) return std::nullopt;
    const char c = pattern_[i];
    switch (c) {
      case '|':
      case ')':
      case '^':
      case '$':
      case '?':
      case '*':
      case '+':
        return std::nullopt;
      case '[':
        return scan_class(i);
      case '(':
        return scan_group(i);
      case '.':
        return Atom{i + 1, false};
      case '\\':
        return scan_escape(i);
      default: {
        std::size_t end = i;
        const std::int32_t code_point = next_code_point(pattern_, end);
        return Atom{end, is_word_code_point(code_point)};
      }
    }
  }

  // An escape outside a class: `\p{...}` (letters and decimal digits are word characters),
  // `\d`, `\s`, or an escaped character.
  std::optional<Atom> scan_escape(std::size_t i) const {
    const char kind = at(i + 1);
    if (kind == '\0') fault("ends with a backslash");
    if (kind == 'b') return std::nullopt;
    if (kind == 'B' || kind == 'w' || kind == 'W' || kind == 'S' || kind == 'Q') {
      fault("uses a shorthand without a Unicode rewrite");
    }
    if (kind == 'p' || kind == 'P') {
      const std::size_t end = property_end(i);
      const std::string_view name = pattern_.substr(i + 2, end - i - 2);
      const bool word =
          kind == 'p' && (name == "{L}" || name == "{Ll}" || name == "{Lu}" || name == "{Lt}" ||
                          name == "{Lm}" || name == "{Lo}" || name == "{Nd}" || name == "L");
      return Atom{end, word};
    }
    if (kind == 'x' && at(i + 2) == '{') {
      const std::size_t close = pattern_.find('}', i);
      if (close == std::string_view::npos) fault("has an unterminated \\x{");
      return Atom{close + 1, false};
    }
    return Atom{i + 2, kind == 'd'};
  }

  // One past `\p{...}` or `\pL` at `i`.
  std::size_t property_end(std::size_t i) const {
    if (at(i + 2) != '{') return i + 3;
    const std::size_t close = pattern_.find('}', i);
    if (close == std::string_view::npos) fault("has an unterminated \\p{");
    return close + 1;
  }

  // A class: word-only when not negated and made only of ASCII letters and digits (and ranges
  // within one of those three kinds), other word characters, and letter or digit properties.
  Atom scan_class(std::size_t i) const {
    std::size_t j = i + 1;
    bool word_only = true;
    if (at(j) == '^') {
      word_only = false;
      ++j;
    }
    if (at(j) == ']') {
      word_only = false;
      ++j;
    }
    while (j < pattern_.size() && pattern_[j] != ']') {
      if (pattern_[j] == '[' && at(j + 1) == ':') fault("uses a POSIX class");
      if (pattern_[j] == '\\') {
        const char kind = at(j + 1);
        if (kind == '\0') fault("ends with a backslash");
        if (kind == 'w' || kind == 'W' || kind == 'S' || kind == 'Q') {
          fault("uses a shorthand without a Unicode rewrite");
        }
        if (kind == 'p' || kind == 'P') {
          const auto atom = scan_escape(j);
          word_only = word_only && atom->word_only;
          j = atom->end;
          continue;
        }
        if (kind == 'x' && at(j + 2) == '{') {
          word_only = false;
          j = scan_escape(j)->end;
          continue;
        }
        word_only = word_only && kind == 'd';
        j += 2;
        continue;
      }
      const char first = pattern_[j];
      std::size_t end = j;
      const std::int32_t code_point = next_code_point(pattern_, end);
      if (at(end) == '-' && at(end + 1) != ']' && at(end + 1) != '\0') {
        const char last = at(end + 1);
        const bool same_kind = (first >= '0' && first <= '9' && last >= '0' && last <= '9') ||
                               (first >= 'A' && first <= 'Z' && last >= 'A' && last <= 'Z') ||
                               (first >= 'a' && first <= 'z' && last >= 'a' && last <= 'z');
        word_only = word_only && same_kind && first <= last;
        if (last == '\\') {
          word_only = false;
          j = end + 1;  // the escape is read as a member of its own
        } else {
          std::size_t after = end + 1;
          (void)next_code_point(pattern_, after);
          j = after;
        }
        continue;
      }
      word_only = word_only && (code_point < 0x80 ? is_ascii_alphanumeric(first)
                                                  : is_word_code_point(code_point));
      j = end;
    }
    if (j >= pattern_.size()) fault("has an unterminated class");
    return Atom{j + 1, word_only};
  }

  // A group: word-only when every alternative begins with a word-only atom that must occur.
  // Look-around groups are no atoms of their own; they count as not word-only.
  Atom scan_group(std::size_t i) const {
    const std::string_view rest = pattern_.substr(i);
    const bool capturing = !rest.starts_with("(?");
    const bool plain = capturing || rest.starts_with("(?:");
    std::size_t j = i + (capturing ? 1 : rest.starts_with("(?:") ? 3 : 2);
    bool word_only = plain;
    bool alternative_start = true;
    int depth = 1;
    while (j < pattern_.size()) {
      const char c = pattern_[j];
      if (alternative_start && depth == 1) {
        const auto first = scan_atom(j);
        word_only =
            word_only && first && first->word_only && quantifier_minimum(first->end).first >= 1;
        alternative_start = false;
      }
      if (c == '\\') {
        j += 2;
      } else if (c == '[') {
        j = scan_class(j).end;
      } else if (c == '(') {
        ++depth;
        ++j;
      } else if (c == ')') {
        if (--depth == 0) return Atom{j + 1, word_only};
        ++j;
      } else {
        if (c == '|' && depth == 1) alternative_start = true;
        ++j;
      }
    }
    fault("has an unterminated group");
  }

  // The least number of repetitions of the quantifier at `i` (1 when there is none) and the
  // position after it, lazy or possessive mark included.
  std::pair<std::size_t, std::size_t> quantifier_minimum(std::size_t i) const {
    std::size_t minimum = 1;
    std::size_t end = i;
    const char c = at(i);
    if (c == '?' || c == '*') {
      minimum = 0;
      end = i + 1;
    } else if (c == '+') {
      end = i + 1;
    } else if (c == '{' && at(i + 1) >= '0' && at(i + 1) <= '9') {
      const std::size_t close = pattern_.find('}', i);
      if (close == std::string_view::npos) return {1, i};  // a literal brace
      minimum = 0;
      std::size_t k = i + 1;
      while (at(k) >= '0' && at(k) <= '9') minimum = minimum * 10 + (pattern_[k++] - '0');
      end = close + 1;
    } else {
      return {1, i};
    }
    if (at(end) == '?' || at(end) == '+') ++end;
    return {minimum, end};
  }

  std::pair<std::size_t, std::size_t> copy_quantifier(std::size_t i, std::string& out) const {
    const auto [minimum, end] = quantifier_minimum(i);
    out += pattern_.substr(i, end - i);
    return {minimum, end};
  }

  // Copies the atom [begin, end), with `\s` rewritten (inside a class: the White_Space ranges).
  void emit_atom(std::size_t begin, std::size_t end, std::string& out) const {
    const bool in_class = pattern_[begin] == '[';
    for (std::size_t i = begin; i < end; ++i) {
      if (pattern_[i] == '\\' && i + 1 < end) {
        if (pattern_[i + 1] == 's') {
          out += in_class ? white_space_class_body() : concat({"[", white_space_class_body(), "]"});
        } else {
          // Inside a class `\b` is a backspace and keeps the engine's meaning.
          out += pattern_.substr(i, 2);
        }
        ++i;
        continue;
      }
      out += pattern_[i];
    }
  }

  std::string_view pattern_;
};

}  // namespace

[[noreturn]] void pattern_fault(std::string_view pattern, std::string_view reason) {
  std::fprintf(stderr, "regular expression %.*s: %.*s\n", static_cast<int>(pattern.size()),
               pattern.data(), static_cast<int>(reason.size()), reason.data());
  std::abort();
}

std::string adapt_pattern(std::string_view pattern) { return PatternAdapter(pattern).adapt(); }

}  // namespace mirvak
