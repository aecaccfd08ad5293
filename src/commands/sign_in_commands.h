#pragma once

#include "commands/command_table.h"

namespace mirvak {

// Registers the browser sign-in and the web-page commands:
// - account_login_begin (task): gives up the earlier attempt, starts a new one, opens its page
//   in the browser (a failure there is only logged) and answers {"url"};
// - account_login_wait (task): takes the begun attempt and finishes it (the profile), or
//   SignIn "başlatılmış bir giriş yok" when none was begun; it consumes the attempt whatever
//   the outcome;
// - account_login_cancel (event loop): ends the latest attempt's wait; null;
// - account_open_login_page {"url"} (event loop): opens the URL only under the web base's
//   sign-in page, Other "geçersiz giriş adresi" otherwise;
// - open_web {"path"} (event loop): opens the web base followed by a path that starts with one
//   "/", Other "geçersiz sayfa yolu" otherwise.
// The opener's failure is Other "tarayıcı açılamadı: {}".
void register_sign_in_commands(CommandTable& table);

}  // namespace mirvak
