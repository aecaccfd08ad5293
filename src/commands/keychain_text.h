#pragma once

#include <string_view>

#include "base/app_error.h"

namespace mirvak {

// A credential-store error told to the user: `context` (what failed and what to do) first, the
// store's own text after it. Errors of other kinds pass unchanged.
AppError told_keychain_error(const AppError& error, std::string_view context);

}  // namespace mirvak
