/*
 * Answers the account commands from the stored session token and, for the status, the cloud's
 * profile. Only an error of kind SessionExpired makes the status command remove the token; any
 * other fetch error leaves the user signed in without a profile. Logout deletes the token without
 * asking the cloud, and both removals are given the same token_lock.
 */
#include "commands/account_commands.h"

#include "account/profile_fetch.h"
#include "account/session_token.h"
#include "commands/keychain_text.h"
#include "commands/page_json.h"

namespace mirvak {

namespace {

Result<AccountStatus> account_status(CommandContext& context) {
  CredentialStore& store = *context.state.credentials;
  CloudContext& cloud = context.state.cloud;
  auto token = load_session_token(store);
  if (!token) {
    return told_keychain_error(
        token.error(),
        "Oturum bilgisi bu cihazın anahtar deposundan okunamadı, bu yüzden hesaba bağlı işlemler "
        "(sohbet, karar arama, takvim) kullanılamıyor; kasa ve belgeler çalışmaya devam eder. "
        "Anahtar deposunun (Secret Service) çalıştığından ve kilidinin açık olduğundan emin olup "
        "uygulamayı yeniden başlatın.");
  }
  // The outer result tells whether the store could be read, the inner optional whether it held a
  // token.
  if (!*token) return AccountStatus{false, std::nullopt};
  auto profile = fetch_account_profile(cloud.urls.api, **token);
  if (profile) return AccountStatus{true, std::move(*profile)};
  if (profile.error().kind() != AppError::Kind::SessionExpired) {
    return AccountStatus{true, std::nullopt};  // the cloud is out of reach: still signed in
  }
  // When the removal fails, its error is returned instead of a signed-out status.
  if (auto expired = expire_session_token(store, cloud.token_lock, **token); !expired) {
    return expired.error();
  }
  return AccountStatus{false, std::nullopt};
}

}  // namespace

void register_account_commands(CommandTable& table) {
  table.add("account_status", Runs::Task, account_status);
  table.add("account_logout", Runs::EventLoop, [](CommandContext& context) -> Result<void> {
    return delete_session_token(*context.state.credentials, context.state.cloud.token_lock);
  });
}

}  // namespace mirvak
