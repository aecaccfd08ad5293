/*
 * Passes credential calls on to a real store, or lets a planted fault answer in its place. fail()
 * and skip() fill one slot per Call, and each operation reads its slot through fault_for() before
 * it touches the store: an empty slot forwards the call, a fault with an error returns it, and one
 * without reports success. Entries opened in the real store are remembered for the destructor to
 * delete.
 */
#include "support/faulty_credential_store.h"

#include <stdexcept>

#include "platform/uuid.h"

namespace mirvak::testing {
namespace {

std::string unique_suffix() {
  auto id = new_uuid_v4();
  if (!id) throw std::runtime_error("no random source for the test store");
  return ".test-" + *id;
}

}  // namespace

FaultyCredentialStore::FaultyCredentialStore(CredentialStore& real)
    : real_(real), suffix_(unique_suffix()) {}

FaultyCredentialStore::~FaultyCredentialStore() {
  // Goes straight to real_, so a planted Delete fault does not keep the entries alive.
  for (const auto& entry : real_entries_) {
    (void)real_.delete_entry(entry);  // best effort: the test keyring is thrown away anyway
  }
}

void FaultyCredentialStore::fail(Call call, AppError error) {
  std::lock_guard lock(mutex_);
  // The enum value is the index, Open being 0 and Delete 3, so a further Call needs a larger
  // faults_.
  faults_[static_cast<std::size_t>(call)] = Fault{std::move(error)};
}

void FaultyCredentialStore::skip(Call call) {
  std::lock_guard lock(mutex_);
  faults_[static_cast<std::size_t>(call)] = Fault{std::nullopt};
}

void FaultyCredentialStore::heal() {
  std::lock_guard lock(mutex_);
  faults_.fill(std::nullopt);
}

std::vector<std::pair<std::string, std::string>> FaultyCredentialStore::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

std::optional<FaultyCredentialStore::Fault> FaultyCredentialStore::fault_for(Call call) const {
  std::lock_guard lock(mutex_);
  return faults_[static_cast<std::size_t>(call)];
}

Result<CredentialEntry> FaultyCredentialStore::open_entry(std::string_view service,
                                                          std::string_view user) {
  {
    std::lock_guard lock(mutex_);
    // Recorded before the fault check and without the suffix, so failed and skipped opens are
    // listed too.
    opened_.emplace_back(std::string(service), std::string(user));
  }
  if (auto fault = fault_for(Call::Open)) {
    if (fault->error) return *fault->error;
    // Looks like a real entry but is not added to real_entries_, as the store never opened it.
    return CredentialEntry{std::string(service) + suffix_, std::string(user)};
  }
  auto entry = real_.open_entry(std::string(service) + suffix_, user);
  if (entry) {
    std::lock_guard lock(mutex_);
    real_entries_.push_back(*entry);
  }
  return entry;
}

Result<void> FaultyCredentialStore::set_secret(const CredentialEntry& entry, const Secret& text) {
  if (auto fault = fault_for(Call::Set)) {
    if (fault->error) return *fault->error;
    return ok();
  }
  return real_.set_secret(entry, text);
}

Result<std::optional<Secret>> FaultyCredentialStore::get_secret(const CredentialEntry& entry) {
  if (auto fault = fault_for(Call::Get)) {
    if (fault->error) return *fault->error;
    return std::optional<Secret>();
  }
  return real_.get_secret(entry);
}

Result<void> FaultyCredentialStore::delete_entry(const CredentialEntry& entry) {
  if (auto fault = fault_for(Call::Delete)) {
    if (fault->error) return *fault->error;
    return ok();
  }
  return real_.delete_entry(entry);
}

}  // namespace mirvak::testing
