#pragma once

#include <cstddef>
#include <string_view>

#include "account/account_profile.h"
#include "base/result.h"
#include "platform/secret.h"

namespace mirvak {

// The answer bounds of the user record (names, e-mail, a few settings) and of the plan's limits
// (a dozen numbers): far above either, and far below what would weigh on the account menu.
inline constexpr std::size_t kMaxUserAnswerBytes = 256 * 1024;
inline constexpr std::size_t kMaxLimitsAnswerBytes = 64 * 1024;

// The profile of the account of `token`: GET "/api/User" and "/api/UserSubscription/limits"
// under `api_base`, both in flight at once. The user answer decides: Network with the client's text
// when it fails or goes past kMaxUserAnswerBytes, SessionExpired for 401 (the token is not touched
// here), Network with the client's status text for another 4xx or 5xx, the error of
// check_cloud_answer_size when it holds too many values, Network "error decoding response body"
// when it is no user record. The limits count only when they arrive whole with a 2xx status and
// within that bound and kMaxLimitsAnswerBytes; otherwise every row is unlimited and nothing is
// reported. Blocks until both answers are in.
Result<AccountProfile> fetch_account_profile(std::string_view api_base, const Secret& token);

}  // namespace mirvak
