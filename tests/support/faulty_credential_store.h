#pragma once

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/credential_store.h"

namespace mirvak::testing {

// The real credential store for tests, with two additions:
// - each instance keeps its entries apart from every other's: the service name gets a random
//   suffix on its way to the store, so tests running in parallel never share an entry (the
//   names asked for are recorded in `opened()`); the entries are deleted with the instance;
// - chosen calls can be made to fail or to do nothing, for the failures a healthy store never
//   shows.
class FaultyCredentialStore final : public CredentialStore {
 public:
  enum class Call { Open, Set, Get, Delete };

  explicit FaultyCredentialStore(CredentialStore& real);
  ~FaultyCredentialStore() override;

  // Every later `call` answers `error` without reaching the store.
  void fail(Call call, AppError error);
  // Every later `call` answers success without reaching the store: a set keeps nothing, a get
  // finds nothing, a delete leaves the entry in place.
  void skip(Call call);
  // Every later call reaches the store again.
  void heal();

  // The (service, user) pairs asked for by open_entry, in order.
  std::vector<std::pair<std::string, std::string>> opened() const;

  Result<CredentialEntry> open_entry(std::string_view service, std::string_view user) override;
  Result<void> set_secret(const CredentialEntry& entry, const Secret& text) override;
  Result<std::optional<Secret>> get_secret(const CredentialEntry& entry) override;
  Result<void> delete_entry(const CredentialEntry& entry) override;

 private:
  struct Fault {
    std::optional<AppError> error;  // empty: answer success without reaching the store
  };
  std::optional<Fault> fault_for(Call call) const;

  CredentialStore& real_;
  const std::string suffix_;
  mutable std::mutex mutex_;
  std::array<std::optional<Fault>, 4> faults_;               // guarded by mutex_
  std::vector<std::pair<std::string, std::string>> opened_;  // guarded by mutex_
  std::vector<CredentialEntry> real_entries_;                // guarded by mutex_
};

}  // namespace mirvak::testing
