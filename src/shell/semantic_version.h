#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirvak {

// A semantic version "MAJOR.MINOR.PATCH[-PRE][+BUILD]", ordered by semantic-versioning
// precedence (build metadata is ignored, a pre-release sorts before its release).
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // without the "-"; empty for a release
  std::string build;        // without the "+"

  // The version of `text`, or nothing when it is not one. A leading "v" is accepted, as
  // published manifests often carry one.
  static std::optional<SemanticVersion> parse(std::string_view text);

  std::string text() const;
};

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
inline bool operator==(const SemanticVersion& a, const SemanticVersion& b) {
  return (a <=> b) == std::strong_ordering::equal;
}

}  // namespace mirvak
