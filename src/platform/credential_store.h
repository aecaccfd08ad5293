#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/secret.h"

namespace mirvak {

// The service under which the application keeps its entries: the vault key and the session
// token.
inline constexpr std::string_view kCredentialService = "ai.mirvak.kasa";

// One entry of the credential store, named by a service and a user. A handle holds the names
// only: nothing is read or written until a call below uses it.
struct CredentialEntry {
  std::string service;
  std::string user;
};

// The user's credential store: one text secret per entry, kept by the operating system across
// runs. Safe from any thread; every call blocks while the store answers (a locked store may ask
// the user to unlock it first). Failures are Keychain errors holding the store's own text, one
// of the credential_store_errors below.
//
//   auto entry = store.open_entry(kCredentialService, "vault-key");
//   if (entry) auto stored = store.get_secret(*entry);
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // A handle on the entry. Fails only for names the platform refuses or finds too long.
  virtual Result<CredentialEntry> open_entry(std::string_view service, std::string_view user) = 0;

  // Stores `text` (UTF-8) persistently under the entry, replacing any earlier secret.
  virtual Result<void> set_secret(const CredentialEntry& entry, const Secret& text) = 0;

  // The stored text; an empty optional when nothing is stored (not an error). A stored secret
  // that is not valid UTF-8 answers credential_store_errors::not_text().
  virtual Result<std::optional<Secret>> get_secret(const CredentialEntry& entry) = 0;

  // Removes the entry. Removing an entry that is not there succeeds.
  virtual Result<void> delete_entry(const CredentialEntry& entry) = 0;
};

// The Keychain errors of every backend, with the store's texts.
namespace credential_store_errors {

// "No matching entry found in secure storage": what a reader answers for an absent entry.
AppError no_entry();
// "Data is not UTF-8 encoded"
AppError not_text();
// "Platform secure storage failure: {}" holding the system's message.
AppError platform_failure(std::string_view system_text);
// "Couldn't access platform secure storage: {}": the store cannot be reached.
AppError no_access(std::string_view system_text);
// "Attribute '{}' is longer than platform limit of {} chars"
AppError name_too_long(std::string_view attribute, std::size_t limit);
// "Attribute {} is invalid: {}"
AppError name_invalid(std::string_view attribute, std::string_view reason);
// "Entry is matched by {} credentials: {}"
AppError ambiguous(std::size_t count, std::string_view matches);

}  // namespace credential_store_errors

// The platform's credential store (on Linux the Secret Service), for production wiring.
CredentialStore& platform_credential_store();

}  // namespace mirvak
