/*
 * Runs the browser sign-in as separate begin, wait and cancel commands, and opens pages under the
 * web base. Begin leaves two things in the shared state: the pending attempt, which wait takes out
 * and finishes, and its cancel signal, which cancel or a later begin fires. The signal is kept
 * apart from the attempt so that it can still reach one that a wait has already taken.
 */
#include "commands/sign_in_commands.h"

#include <optional>
#include <string>
#include <utility>

#include "account/sign_in.h"
#include "base/concat.h"
#include "base/log.h"
#include "commands/arguments.h"
#include "commands/page_json.h"

namespace mirvak {
namespace {

AppError browser_failure(const AppError& error) {
  return AppError::other(concat({"tarayıcı açılamadı: ", error.text()}));
}

Result<LoginStart> begin_login(CommandContext& context) {
  AppState& state = context.state;
  // Must come before the new signal is stored, or it would end the attempt being started.
  if (auto given_up = take_and_signal(state.login_cancel); !given_up) return given_up.error();
  auto start = start_sign_in(state.cloud.urls.web);
  if (!start) return start.error();
  // Stored before the attempt is published below, so an attempt that wait_login can take already
  // has its signal in place.
  if (auto put = put_cancel_signal(state.login_cancel, start->attempt.cancel); !put) {
    return put.error();
  }
  {
    std::optional<PendingLogin> replaced;  // released after the lock, like every attempt
    auto pending = state.pending_login.lock();
    if (!pending) return AppError::other(std::string(kPoisonedLockText));
    // The first `*` opens the optional guard, the second reaches the guarded optional attempt.
    replaced = std::exchange(**pending, std::move(start->attempt));
  }
  // A failure does not end the attempt: the caller still gets the URL. Only `start->attempt` was
  // moved from above, so `start->url` is intact.
  if (auto opened = context.app.opener.open_url(start->url); !opened) {
    log_warning(app_error_message(browser_failure(opened.error())));
  }
  return LoginStart{std::move(start->url)};
}

Result<AccountProfile> wait_login(CommandContext& context) {
  AppState& state = context.state;
  std::optional<PendingLogin> attempt;
  {
    auto pending = state.pending_login.lock();
    if (!pending) return AppError::other(std::string(kPoisonedLockText));
    // Leaves the slot empty, so a second wait gets the error below. The lock ends with this block,
    // before the long wait, so a new begin is not held up by it.
    attempt = std::exchange(**pending, std::nullopt);
  }
  if (!attempt) return AppError::sign_in("başlatılmış bir giriş yok");
  return finish_sign_in(std::move(*attempt), state.cloud, *state.credentials, *state.clock);
}

Result<void> open_login_page(CommandContext& context, const std::string& url) {
  // The prefix runs through the `?`, so a host that merely begins with the base, or a path such as
  // `/auth/desktop2?`, does not match.
  const std::string prefix = concat({context.state.cloud.urls.web, "/auth/desktop?"});
  if (!url.starts_with(prefix)) return AppError::other("geçersiz giriş adresi");
  if (auto opened = context.app.opener.open_url(url); !opened) {
    return browser_failure(opened.error());
  }
  return ok();
}

Result<void> open_web_page(CommandContext& context, const std::string& path) {
  // "//host" would name another site when appended to the base.
  if (!path.starts_with('/') || path.starts_with("//")) {
    return AppError::other("geçersiz sayfa yolu");
  }
  // The path's own leading slash is the separator, so an empty path has already been refused
  // above.
  if (auto opened = context.app.opener.open_url(concat({context.state.cloud.urls.web, path}));
      !opened) {
    return browser_failure(opened.error());
  }
  return ok();
}

}  // namespace

void register_sign_in_commands(CommandTable& table) {
  table.add("account_login_begin", Runs::Task, begin_login);
  table.add("account_login_wait", Runs::Task, wait_login);
  table.add("account_login_cancel", Runs::EventLoop, [](CommandContext& context) -> Result<void> {
    return take_and_signal(context.state.login_cancel);
  });
  table.add("account_open_login_page", Runs::EventLoop, open_login_page, TextArg{"url"});
  table.add("open_web", Runs::EventLoop, open_web_page, TextArg{"path"});
}

}  // namespace mirvak
