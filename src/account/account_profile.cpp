/*
 * Turns two JSON response bodies, one for the user and one for the limits, into the account
 * profile that is shown. Each parser reads its document through an ObjectReader, which collects
 * failures in a flag, so the parser can read all its keys first and test readable() once before
 * returning a result. One unreadable value rejects the whole body. build_account_profile then
 * joins the two results, and the limits may be missing. Both parsers and the builder index quotas
 * by position in kQuotaRows, which is what pairs a count with its limit.
 */
#include "account/account_profile.h"

#include "base/concat.h"
#include "base/json_reader.h"
#include "base/utf8.h"
#include "base/white_space.h"

namespace mirvak {
namespace {

struct QuotaRow {
  std::string_view id;
  std::string_view label;
  std::string_view count_key;
  std::string_view limit_key;
};

// Row order is the quota index everywhere: index 2 reads petitionCount into counts[2] and
// petitionLimit into limits[2], and is shown under the id "dilekce".
constexpr std::array<QuotaRow, kQuotaCount> kQuotaRows{{
    {"emsal", "Emsal Karar Arama", "courtDecisionSearchCount", "courtDecisionSearchLimit"},
    {"bilgi", "Bilgi Notu", "informationNoteCount", "informationNoteLimit"},
    {"dilekce", "Dilekçe", "petitionCount", "petitionLimit"},
    {"sozlesme", "Sözleşme", "contractCount", "contractLimit"},
    {"arabulucu", "Arabuluculuk", "mediationCount", "mediationLimit"},
    {"inceleme", "Döküman İnceleme", "documentReviewCount", "documentReviewLimit"},
    {"ceviri", "Döküman Çeviri", "documentTranslateCount", "documentTranslateLimit"},
}};

// Reads the listed keys of one object of a document; remembers when one of them is unreadable.
class ObjectReader {
 public:
  ObjectReader(const Json& object, const RepeatedKeys& repeats)
      : object_(object), repeats_(repeats) {}

  // The value under `key`; null when absent. Marks the object unreadable when the key repeats.
  const Json* find(std::string_view key) {
    // A repeated key still yields a value below; the flag is what makes the caller discard the
    // result later.
    if (repeats_.contains(key)) readable_ = false;
    const auto found = object_.find(key);
    return found == object_.end() ? nullptr : &*found;
  }

  // Required: an absent key, a null or any other non-string marks the object unreadable. An empty
  // string is accepted.
  std::string text(std::string_view key) {
    const Json* value = find(key);
    if (value == nullptr || !value->is_string()) {
      readable_ = false;
      return {};
    }
    return value->get<std::string>();
  }

  // Optional: an absent key counts as 0 and leaves the object readable, but a present value that
  // json_int64 cannot convert does not.
  std::int64_t integer(std::string_view key) {
    const Json* value = find(key);
    if (value == nullptr) return 0;
    return checked(json_int64(*value));
  }

  std::int64_t required_integer(std::string_view key) {
    const Json* value = find(key);
    if (value == nullptr) {
      readable_ = false;
      return 0;
    }
    return checked(json_int64(*value));
  }

  void fail() { readable_ = false; }
  bool readable() const { return readable_; }

 private:
  // The 0 returned on failure is only a filler, so results must not be used before readable() has
  // been tested.
  std::int64_t checked(std::optional<std::int64_t> number) {
    if (!number) readable_ = false;
    return number.value_or(0);
  }

  // References, not copies: the parsed object has to outlive the reader.
  const Json& object_;
  const RepeatedKeys& repeats_;
  bool readable_ = true;
};

// An unknown code gives no name instead of an error, so the profile is still built, with its plan
// left empty.
std::optional<std::string> plan_name(std::int64_t code) {
  switch (code) {
    case 1:
      return "Free";
    case 2:
      return "Pro";
    case 3:
      return "Enterprise";
    default:
      return std::nullopt;
  }
}

std::optional<std::string> period_name(std::int64_t code) {
  switch (code) {
    case 1:
      return "AYLIK";
    case 2:
      return "YILLIK";
    case 3:
      return "SÜRESİZ";
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<UserDto> parse_user_dto(std::string_view body) {
  const auto document = read_json_document(body);
  if (!document || !document->value.is_object()) return std::nullopt;
  ObjectReader reader(document->value, document->repeated_keys);
  UserDto user;
  user.username = reader.text("username");
  user.first_name = reader.text("firstName");
  user.last_name = reader.text("lastName");
  // Absent and null both mean a user without a subscription; any other non-object rejects the
  // body.
  if (const Json* subscription = reader.find("activeUserSubscription");
      subscription != nullptr && !subscription->is_null()) {
    if (!subscription->is_object()) return std::nullopt;
    ObjectReader plan(*subscription, document->repeated_keys.member("activeUserSubscription"));
    SubscriptionDto dto;
    dto.subscription_type = plan.required_integer("subscriptionType");
    dto.subscription_time = plan.required_integer("subscriptionTime");
    dto.expiration_date = plan.text("expirationDate");
    // The nested reader has its own flag, which the outer check at the end doesn't see.
    if (!plan.readable()) return std::nullopt;
    user.subscription = std::move(dto);
  }
  for (std::size_t i = 0; i < kQuotaCount; ++i)
    user.counts[i] = reader.integer(kQuotaRows[i].count_key);
  if (!reader.readable()) return std::nullopt;
  return user;
}

std::optional<LimitsDto> parse_limits_dto(std::string_view body) {
  const auto document = read_json_document(body);
  if (!document || !document->value.is_object()) return std::nullopt;
  ObjectReader reader(document->value, document->repeated_keys);
  LimitsDto limits;
  for (std::size_t i = 0; i < kQuotaCount; ++i)
    limits.limits[i] = reader.integer(kQuotaRows[i].limit_key);
  if (!reader.readable()) return std::nullopt;
  return limits;
}

AccountProfile build_account_profile(const UserDto& user, const std::optional<LimitsDto>& limits) {
  AccountProfile profile;
  profile.name = std::string(trim_white_space(concat({user.first_name, " ", user.last_name})));
  profile.email = user.username;
  profile.initials = initials(user.first_name, user.last_name);
  if (user.subscription) {
    profile.plan = plan_name(user.subscription->subscription_type);
    profile.period = period_name(user.subscription->subscription_time);
    profile.renews_at = user.subscription->expiration_date;
  }
  profile.quotas.reserve(kQuotaCount);
  for (std::size_t i = 0; i < kQuotaCount; ++i) {
    std::optional<std::int64_t> limit;
    // A negative limit, such as -1, becomes no limit value, as does a missing LimitsDto. Zero is
    // kept, and so is the 0 read for an absent limit key.
    if (limits && limits->limits[i] >= 0) limit = limits->limits[i];
    profile.quotas.push_back(QuotaItem{std::string(kQuotaRows[i].id),
                                       std::string(kQuotaRows[i].label), user.counts[i], limit});
  }
  return profile;
}

std::string initials(std::string_view first_name, std::string_view last_name) {
  std::string out;
  for (const std::string_view name : {first_name, last_name}) {
    if (name.empty()) continue;
    // Cuts after the first code point, not the first byte: for a name starting with "Ş", two bytes
    // in UTF-8, end becomes 2. Empty names are skipped, so two of them give an empty string.
    std::size_t end = 0;
    next_code_point(name, end);
    out += upper_case_root(name.substr(0, end));
  }
  return out;
}

}  // namespace mirvak
