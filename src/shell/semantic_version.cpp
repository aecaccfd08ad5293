/*
 * Turns version text into numbers and identifiers, writes it back as text, and ranks two versions.
 * Parsing cuts off the build and then the pre-release, and what remains must be exactly three
 * numbers. The comparison relies on what parsing has checked, above all that numeric pre-release
 * identifiers have no leading zeros, so a version filled in by hand must keep to that as well.
 */
#include "shell/semantic_version.h"

#include <charconv>
#include <vector>

namespace mirvak {
namespace {

// False for empty text, so number() refuses an empty part such as the middle one of "1..2".
bool is_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A numeric part: digits without a leading zero (except "0" itself).
std::optional<std::uint64_t> number(std::string_view text) {
  if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  // A value beyond 64 bits is refused, not wrapped: 18446744073709551616 gives nothing.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Keeps empty parts and gives at least one part even for empty text, which lets the callers refuse
// them. The parts are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    // When no separator is left, the count is far too large and substr() cuts it to the rest of
    // the text.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Dot-separated identifiers of [0-9A-Za-z-], none empty; numeric ones without leading zeros
// when `strict_numbers`.
bool valid_identifiers(std::string_view text, bool strict_numbers) {
  for (std::string_view part : split(text, '.')) {
    if (part.empty()) return false;
    for (char c : part) {
      const bool ok =
          (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok) return false;
    }
    if (strict_numbers && is_digits(part) && !number(part)) return false;
  }
  return true;
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  if (!text.empty() && text[0] == 'v') text.remove_prefix(1);
  SemanticVersion version;
  // The build is cut off first because it may hold a "-" itself: in "1.2.3+a-b" the dash starts no
  // pre-release.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    if (!valid_identifiers(version.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  // The first dash splits, so "1.0.0-a-b" has the pre-release "a-b". A dash with nothing behind it
  // is refused as an empty identifier.
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (!valid_identifiers(version.pre_release, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  const auto major = number(core[0]);
  const auto minor = number(core[1]);
  const auto patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::string SemanticVersion::text() const {
  std::string out =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) out += "-" + pre_release;
  if (!build.empty()) out += "+" + build;
  return out;
}

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  if (a.pre_release.empty() || b.pre_release.empty()) {
    // A release outranks any of its pre-releases.
    return a.pre_release.empty() <=> b.pre_release.empty();
  }
  const auto left = split(a.pre_release, '.');
  const auto right = split(b.pre_release, '.');
  // The first differing identifier decides: "rc.2" sorts before "rc.10", because "rc" is equal and
  // "2" is shorter than "10".
  for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
    const bool left_number = is_digits(left[i]);
    const bool right_number = is_digits(right[i]);
    if (left_number && right_number) {
      // Numeric identifiers compare by value: longer (no leading zeros) is larger.
      if (auto order = left[i].size() <=> right[i].size(); order != 0) return order;
    } else if (left_number != right_number) {
      // Numeric identifiers rank below alphanumeric ones.
      return left_number ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    if (const int order = left[i].compare(right[i]); order != 0) {
      return order < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    }
  }
  // All shared identifiers are equal, so the longer list is larger: "alpha" sorts before
  // "alpha.1".
  return left.size() <=> right.size();
}

}  // namespace mirvak
