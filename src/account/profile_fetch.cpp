#include "account/profile_fetch.h"

#include <optional>
#include <string>

#include "account/cloud_answer.h"
#include "account/cloud_api.h"

namespace mirvak {
namespace {

// The limits when they arrived whole and readable; else none.
std::optional<LimitsDto> read_limits(Result<HttpExchange>& exchange) {
  if (!exchange) return std::nullopt;
  auto status = exchange->wait_head();
  if (!status || !*status || **status < 200 || **status > 299) return std::nullopt;
  auto body = exchange->read_body();
  if (!body || !check_cloud_answer_size(*body)) return std::nullopt;
  return parse_limits_dto(*body);
}

}  // namespace

Result<AccountProfile> fetch_account_profile(std::string_view api_base, const Secret& token) {
  auto client = build_api_client();
  if (!client) return client.error();
  auto user_exchange = authorized_get(*client, api_base, token, "/api/User", kMaxUserAnswerBytes);
  auto limits_exchange = authorized_get(*client, api_base, token, "/api/UserSubscription/limits",
                                        kMaxLimitsAnswerBytes);
  // Waiting on one exchange drives both; the limits are read before the user answer is judged,
  // so the step ends only when both have completed.
  std::optional<LimitsDto> limits = read_limits(limits_exchange);

  if (!user_exchange) return user_exchange.error();
  auto status = user_exchange->wait_head();
  if (!status) return status.error();
  const int code = status->value();
  if (code == 401) return AppError::session_expired();
  if (code >= 400 && code <= 599) return client_status_error(code, user_exchange->url());
  auto body = user_exchange->read_body();
  if (!body) return body.error();
  if (auto size = check_cloud_answer_size(*body); !size) return size.error();
  auto user = parse_user_dto(*body);
  if (!user) return AppError::network(std::string(client_error_kind::kDecoding));
  return build_account_profile(*user, limits);
}

}  // namespace mirvak
