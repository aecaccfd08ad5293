/*
 * Tests the path from the service's JSON answers to the account view: parse_user_dto and
 * parse_limits_dto read the text, and build_account_profile joins the results. The parser tests
 * feed raw JSON and look at what is accepted or refused. The plan test fills a UserDto by hand,
 * which lets it set codes without any JSON. Plan names, quota labels and row order are spelled out
 * here, so changing them in the code means changing them here too.
 */
#include "account/account_profile.h"

#include <gtest/gtest.h>

#include "base/concat.h"
#include "base/json_depth.h"

namespace mirvak {
namespace {

// `levels` arrays, one within the other, around nothing.
std::string nested(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

// Carries details that must not disturb the view: the last name ends in a space that the full name
// drops, "id" and "roles" are keys the profile does not use, and the repeated "a" lies inside an
// unused object. The seven counts all differ, so a count that lands in the wrong row shows up.
const std::string kUser = R"({
  "username": "av.ayse@example.com", "firstName": "Ayşe", "lastName": "Yılmaz ",
  "activeUserSubscription": {"subscriptionType": 2, "subscriptionTime": 1,
                             "expirationDate": "2026-01-31T00:00:00Z"},
  "courtDecisionSearchCount": 12, "informationNoteCount": 1, "petitionCount": 2,
  "contractCount": 3, "mediationCount": 4, "documentReviewCount": 5,
  "documentTranslateCount": 6, "id": "ignored", "roles": [{"a": 1, "a": 2}]
})";

TEST(AccountProfile, BuildsTheViewOfAUserWithPlanAndLimits) {
  auto user = parse_user_dto(kUser);
  ASSERT_TRUE(user);
  // Zero and a negative limit are told apart: 0 for information notes stays a limit of 0, while -1
  // for translations becomes no limit.
  auto limits = parse_limits_dto(R"({"courtDecisionSearchLimit": 100, "informationNoteLimit": 0,
      "petitionLimit": 20, "contractLimit": 30, "mediationLimit": 40, "documentReviewLimit": 50,
      "documentTranslateLimit": -1})");
  ASSERT_TRUE(limits);
  const AccountProfile expected{
      "Ayşe Yılmaz",
      "av.ayse@example.com",
      "AY",
      "Pro",
      "AYLIK",
      "2026-01-31T00:00:00Z",
      {{"emsal", "Emsal Karar Arama", 12, 100},
       {"bilgi", "Bilgi Notu", 1, 0},
       {"dilekce", "Dilekçe", 2, 20},
       {"sozlesme", "Sözleşme", 3, 30},
       {"arabulucu", "Arabuluculuk", 4, 40},
       {"inceleme", "Döküman İnceleme", 5, 50},
       {"ceviri", "Döküman Çeviri", 6, std::nullopt}},  // a negative limit is no limit
  };
  EXPECT_EQ(build_account_profile(*user, limits), expected);

  // Without limits every row is unlimited, and the rows are still all there.
  const AccountProfile unlimited = build_account_profile(*user, std::nullopt);
  // Asserted before the loop, which would pass on an empty list without checking anything.
  ASSERT_EQ(unlimited.quotas.size(), 7u);
  for (const auto& row : unlimited.quotas) EXPECT_EQ(row.limit, std::nullopt) << row.id;
}

TEST(AccountProfile, PlanAndPeriodFollowTheirCodes) {
  struct Case {
    int type;
    int time;
    std::optional<std::string> plan;
    std::optional<std::string> period;
  };
  // The last row holds codes without a name: they leave plan and period empty, yet the renewal
  // date is still passed on unchanged.
  const Case cases[] = {
      {1, 1, "Free", "AYLIK"},
      {2, 2, "Pro", "YILLIK"},
      {3, 3, "Enterprise", "SÜRESİZ"},
      {4, 0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    UserDto user;
    user.subscription = SubscriptionDto{c.type, c.time, "2030-01-01"};
    const auto profile = build_account_profile(user, std::nullopt);
    EXPECT_EQ(profile.plan, c.plan);
    EXPECT_EQ(profile.period, c.period);
    EXPECT_EQ(profile.renews_at, "2030-01-01");
  }
  // A default UserDto has no subscription and empty names, so the plan fields are absent while
  // name and initials are empty texts.
  const auto no_plan = build_account_profile(UserDto{}, std::nullopt);
  EXPECT_EQ(no_plan.plan, std::nullopt);
  EXPECT_EQ(no_plan.period, std::nullopt);
  EXPECT_EQ(no_plan.renews_at, std::nullopt);
  EXPECT_EQ(no_plan.name, "");
  EXPECT_EQ(no_plan.initials, "");
}

TEST(AccountProfile, InitialsAreTheLanguageIndependentUpperCaseOfFirstCharacters) {
  struct Case {
    std::string_view first;
    std::string_view last;
    std::string_view initials;
  };
  // A first character is a whole code point, not a byte: "öztürk" gives "Ö", which takes two bytes
  // in UTF-8. Both "i" and the dotless "ı" become a plain "I". An empty name adds nothing, so
  // "ımran" alone yields one letter. "ǆ" becomes the full capital "Ǆ", not the title-case form.
  const Case cases[] = {
      {"ilker", "şahin", "IŞ"},  // no Turkish dotted capital
      {"ımran", "", "I"},        {"", "öztürk", "Ö"},     {"", "", ""},
      {" Ali", "Veli", " V"},                              // nothing is trimmed first
      {"ßen", "x", "SSX"},                                 // a longer upper case is taken whole
      {"ǆemal", "ŀ", "Ǆ\u013F"}, {"𝔞lpha", "beta", "𝔞B"},  // four-byte character without an upper
                                                           // case
  };
  for (const auto& c : cases) {
    // The bar between the names keeps an empty name or a leading space visible in a failure
    // message.
    SCOPED_TRACE(std::string(c.first) + "|" + std::string(c.last));
    EXPECT_EQ(initials(c.first, c.last), c.initials);
  }
}

TEST(AccountProfile, UnreadableUserAnswersAreRefusedWhole) {
  struct Case {
    const char* label;
    std::string body;
    bool readable;
  };
  const std::string names = R"("username": "u", "firstName": "F", "lastName": "L")";
  // Adds `more` just before the closing brace, so each addition brings its own leading comma;
  // with("") is the smallest readable user.
  const auto with = [&](std::string_view more) { return "{" + names + std::string(more) + "}"; };
  // A count may be absent but not null, and must be written as an integer: 1e2 is refused although
  // it equals 100. 9223372036854775807 is the largest signed 64-bit value, so one more is refused.
  // A repeated key matters only where the parser reads that key. The NUL case passes its length,
  // 3, because a plain C string would end at the NUL and add nothing. The outer object is itself
  // one level, so kMaxJsonNesting - 1 arrays inside it reach the limit exactly.
  const Case cases[] = {
      {"names only, counts absent", with(""), true},
      {"no subscription", with(R"(, "activeUserSubscription": null)"), true},
      {"unlisted key twice", with(R"(, "x": 1, "x": 2)"), true},
      {"largest count", with(R"(, "petitionCount": 9223372036854775807)"), true},
      {"negative count", with(R"(, "petitionCount": -3)"), true},
      {"user name missing", R"({"firstName": "F", "lastName": "L"})", false},
      {"first name null", R"({"username": "u", "firstName": null, "lastName": "L"})", false},
      {"last name a number", R"({"username": "u", "firstName": "F", "lastName": 7})", false},
      {"user name twice", with(R"(, "username": "v")"), false},
      {"subscription a text", with(R"(, "activeUserSubscription": "pro")"), false},
      {"subscription without renewal",
       with(R"(, "activeUserSubscription": {"subscriptionType": 1, "subscriptionTime": 1})"),
       false},
      {"renewal null",
       with(R"(, "activeUserSubscription": {"subscriptionType": 1, "subscriptionTime": 1,
           "expirationDate": null})"),
       false},
      {"plan code 1.0",
       with(R"(, "activeUserSubscription": {"subscriptionType": 1.0, "subscriptionTime": 1,
           "expirationDate": "d"})"),
       false},
      {"plan code twice",
       with(R"(, "activeUserSubscription": {"subscriptionType": 1, "subscriptionType": 2,
           "subscriptionTime": 1, "expirationDate": "d"})"),
       false},
      {"count null", with(R"(, "contractCount": null)"), false},
      {"count 1.5", with(R"(, "contractCount": 1.5)"), false},
      {"count 1e2", with(R"(, "contractCount": 1e2)"), false},
      {"count past the signed range", with(R"(, "contractCount": 9223372036854775808)"), false},
      {"count a text", with(R"(, "contractCount": "3")"), false},
      {"an array", concat({"[", with(""), "]"}), false},
      {"text after the object", with("") + " x", false},
      // The reader stopped at a NUL byte and took what came before it for the whole answer.
      {"a NUL and text after the object", with("") + std::string("\0 x", 3), false},
      // A key holding "/" given twice at the top was taken for a repeat within the plan.
      {"a slashed key twice at the top beside the plan",
       with(R"(, "activeUserSubscription/subscriptionType": 1,
           "activeUserSubscription/subscriptionType": 2,
           "activeUserSubscription": {"subscriptionType": 1, "subscriptionTime": 1,
           "expirationDate": "d"})"),
       true},
      {"a listed key twice in an unlisted object", with(R"(, "x": {"username": 1, "username": 2})"),
       true},
      {"nested to the limit", with(", \"x\": " + nested(kMaxJsonNesting - 1)), true},
      {"nested one level deeper", with(", \"x\": " + nested(kMaxJsonNesting)), false},
      {"empty body", "", false},
      {"HTML", "<html><body>Bad Gateway</body></html>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Compares acceptance only; the values read are checked in the first test.
    EXPECT_EQ(parse_user_dto(c.body).has_value(), c.readable);
  }
}

TEST(AccountProfile, LimitsAreZeroWhenAbsentAndUnreadableWhenNotIntegers) {
  auto empty = parse_limits_dto("{}");
  ASSERT_TRUE(empty);
  // An absent limit is 0, which the profile shows as a limit of 0, not as unlimited.
  for (const auto limit : empty->limits) EXPECT_EQ(limit, 0);
  auto translate = parse_limits_dto(R"({"documentTranslateLimit": -1, "petitionLimit": 5})");
  ASSERT_TRUE(translate);
  // Limits stand in the order of the quota rows, petitions at index 2 and translations at 6. The
  // parser keeps -1 as it is; build_account_profile is what turns it into no limit.
  EXPECT_EQ(translate->limits[6], -1);
  EXPECT_EQ(translate->limits[2], 5);
  // A null limit is refused although an absent one is accepted, and the last case is valid JSON
  // that is not an object.
  EXPECT_FALSE(parse_limits_dto(R"({"petitionLimit": null})"));
  EXPECT_FALSE(parse_limits_dto(R"({"petitionLimit": 2.5})"));
  EXPECT_FALSE(parse_limits_dto(R"({"petitionLimit": 1, "petitionLimit": 2})"));
  EXPECT_FALSE(parse_limits_dto("null"));
}

}  // namespace
}  // namespace mirvak
