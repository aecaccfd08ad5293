/*
 * Checks how version texts are parsed and ordered. One table pairs each text with its normalized
 * form or with null for a refusal, and the other lists versions in ascending order and compares
 * neighbours. The ordering test dereferences parse() without a check, so its texts must be ones
 * that the parser accepts.
 */
#include "shell/semantic_version.h"

#include <gtest/gtest.h>

namespace mirvak {
namespace {

TEST(SemanticVersion, ReadsOnlyWellFormedVersions) {
  struct Case {
    const char* text;
    const char* read;  // its text once read, or null when refused
  };
  const Case cases[] = {
      {"0.1.4", "0.1.4"},
      {"v1.2.3", "1.2.3"},
      {"1.2.3-rc.1+build.5", "1.2.3-rc.1+build.5"},
      {"10.20.30-alpha-2", "10.20.30-alpha-2"},
      {"0.1", nullptr},
      {"0.1.4.5", nullptr},
      {"01.2.3", nullptr},
      {"1.2.3-01", nullptr},
      {"1.2.3-", nullptr},
      {"1.2.3-a..b", nullptr},
      {"1.2.3+", nullptr},
      {"1.2.x", nullptr},
      {" 1.2.3", nullptr},
      {"1.2.3-beta_1", nullptr},
      {"99999999999999999999.0.0", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto version = SemanticVersion::parse(c.text);
    // Stops at a mismatch, so below this line a version that was read always has a non-null
    // expected text.
    ASSERT_EQ(version.has_value(), c.read != nullptr);
    if (version) {
      EXPECT_EQ(version->text(), c.read);
    }
  }
}

TEST(SemanticVersion, OrdersByPrecedence) {
  // Each is below the next (the order semantic versioning gives as its example, and more).
  const char* ascending[] = {"0.9.9",      "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
                             "1.0.0",      "1.0.1",        "1.2.0",         "1.10.0",
                             "2.0.0"};
  // Comparing neighbours is enough to place each entry: "beta.2" before "beta.11" fails if numbers
  // are compared as text, and "1.0.0-rc.1" before "1.0.0" fails if a pre-release ranks above its
  // release.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    SCOPED_TRACE(std::string(ascending[i]) + " < " + ascending[i + 1]);
    const auto lower = *SemanticVersion::parse(ascending[i]);
    const auto higher = *SemanticVersion::parse(ascending[i + 1]);
    EXPECT_TRUE(lower < higher);
    EXPECT_TRUE(higher > lower);
  }
  // Build metadata plays no part.
  EXPECT_TRUE(*SemanticVersion::parse("1.0.0+a") == *SemanticVersion::parse("1.0.0+b"));
}

}  // namespace
}  // namespace mirvak
