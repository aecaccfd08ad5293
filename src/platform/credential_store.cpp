/*
 * Builds the Keychain errors that the credential store backends answer with. Each function puts
 * its arguments into a fixed English sentence and returns the error without logging it or touching
 * the store.
 */
#include "platform/credential_store.h"

#include <string>

namespace mirvak::credential_store_errors {

AppError no_entry() { return AppError::keychain("No matching entry found in secure storage"); }

AppError not_text() { return AppError::keychain("Data is not UTF-8 encoded"); }

AppError platform_failure(std::string_view system_text) {
  return AppError::keychain("Platform secure storage failure: " + std::string(system_text));
}

AppError no_access(std::string_view system_text) {
  return AppError::keychain("Couldn't access platform secure storage: " + std::string(system_text));
}

// The attribute stands in single quotes here, unlike in name_invalid: "user" with a limit of 255
// gives "Attribute 'user' is longer than platform limit of 255 chars".
AppError name_too_long(std::string_view attribute, std::size_t limit) {
  return AppError::keychain("Attribute '" + std::string(attribute) +
                            "' is longer than platform limit of " + std::to_string(limit) +
                            " chars");
}

AppError name_invalid(std::string_view attribute, std::string_view reason) {
  return AppError::keychain("Attribute " + std::string(attribute) +
                            " is invalid: " + std::string(reason));
}

// The caller joins the matches into one text beforehand; it is appended as given.
AppError ambiguous(std::size_t count, std::string_view matches) {
  return AppError::keychain("Entry is matched by " + std::to_string(count) +
                            " credentials: " + std::string(matches));
}

}  // namespace mirvak::credential_store_errors
