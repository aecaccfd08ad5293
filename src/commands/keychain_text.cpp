/*
 * Puts the caller's context ahead of a Keychain error's own text and keeps the error's kind.
 */
#include "commands/keychain_text.h"

#include <string>

namespace mirvak {

AppError told_keychain_error(const AppError& error, std::string_view context) {
  if (error.kind() != AppError::Kind::Keychain) return error;
  return AppError::keychain(std::string(context) + " Ayrıntı: " + error.text());
}

}  // namespace mirvak
