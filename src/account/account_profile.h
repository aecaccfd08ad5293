#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// The account view the page shows: who is signed in, the plan and the use of each allowance.
// Limits are only shown; nothing is refused because one is used up.

// The number of allowances, in the order of the rows answered to the page.
inline constexpr std::size_t kQuotaCount = 7;

// The plan of the signed-in user, as GET "/api/User" gives it.
struct SubscriptionDto {
  std::int64_t subscription_type = 0;
  std::int64_t subscription_time = 0;
  std::string expiration_date;
};

// The answer of GET "/api/User".
struct UserDto {
  std::string username;
  std::string first_name;
  std::string last_name;
  std::optional<SubscriptionDto> subscription;
  std::array<std::int64_t, kQuotaCount> counts{};  // in quota row order
};

// The answer of GET "/api/UserSubscription/limits".
struct LimitsDto {
  std::array<std::int64_t, kQuotaCount> limits{};  // in quota row order
};

// One allowance row; `limit` is empty for no limit.
struct QuotaItem {
  std::string id;
  std::string label;
  std::int64_t used = 0;
  std::optional<std::int64_t> limit;

  bool operator==(const QuotaItem&) const = default;
};

struct AccountProfile {
  std::string name;
  std::string email;
  std::string initials;
  std::optional<std::string> plan;
  std::optional<std::string> period;
  std::optional<std::string> renews_at;
  std::vector<QuotaItem> quotas;  // always the seven rows

  bool operator==(const AccountProfile&) const = default;
};

// The answer of account_status: signed in means a session token is stored (and the cloud did
// not refuse it); the profile is missing when it could not be fetched.
struct AccountStatus {
  bool signed_in = false;
  std::optional<AccountProfile> profile;
};

// The records of an answer body; an empty optional when the body is unreadable: not one JSON
// object as read_json_document reads it, a listed key given twice within its object, a
// required key missing, or a value of the wrong type (counts and limits must be integers in
// the signed 64-bit range; null is refused where a key may only be absent).
std::optional<UserDto> parse_user_dto(std::string_view body);
std::optional<LimitsDto> parse_limits_dto(std::string_view body);

// The page's view of `user`, with each row's limit from `limits` when it is there and not
// negative, else no limit.
AccountProfile build_account_profile(const UserDto& user, const std::optional<LimitsDto>& limits);

// The upper case (Unicode default full mapping, the same in every language) of the first
// character of each non-empty name, joined: "ilker", "şahin" give "IŞ".
std::string initials(std::string_view first_name, std::string_view last_name);

}  // namespace mirvak
