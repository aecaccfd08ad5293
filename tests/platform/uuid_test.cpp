/*
 * Draws 200 identifiers, checking the form of each and that none repeats.
 */
#include "platform/uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace mirvak {
namespace {

TEST(Uuid, IsRandomLowerCaseVersion4) {
  // The class [89ab] holds the variant: a digit whose top two bits are 10.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    auto id = new_uuid_v4();
    ASSERT_TRUE(id.has_value());
    EXPECT_TRUE(std::regex_match(*id, form)) << *id;
    seen.insert(*id);
  }
  // The set drops duplicates, so one repeat would leave 199.
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace mirvak
