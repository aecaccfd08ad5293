#include "platform/credential_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/uuid.h"
#include "support/private_session_bus.h"

namespace mirvak {
namespace {

namespace errors = credential_store_errors;

// Compares without printing: a failing test must not show a secret.
::testing::AssertionResult holds_text(const Result<std::optional<Secret>>& got,
                                      std::string_view text) {
  if (!got) return ::testing::AssertionFailure() << "error: " << got.error().text();
  if (!*got) return ::testing::AssertionFailure() << "no entry";
  if ((*got)->expose_text() != text) return ::testing::AssertionFailure() << "another text";
  return ::testing::AssertionSuccess();
}

// A service name no other test uses, so that tests can share the keyring in parallel.
std::string fresh_service() { return "ai.mirvak.kasa.contract-" + *new_uuid_v4(); }

// Every backend on this machine keeps the same contract; each gives a store and cleans up.
struct SecretServiceBackend {
  CredentialStore& store() { return platform_credential_store(); }
};

template <class Backend>
class CredentialStoreContract : public ::testing::Test {
 protected:
  ~CredentialStoreContract() override {
    for (const auto& entry : opened_) (void)store().delete_entry(entry);
  }
  CredentialStore& store() { return backend_.store(); }
  CredentialEntry open(const std::string& service, std::string_view user) {
    auto entry = store().open_entry(service, user);
    EXPECT_TRUE(entry.has_value()) << entry.error().text();
    opened_.push_back(*entry);
    return *entry;
  }

  Backend backend_;
  std::vector<CredentialEntry> opened_;
};

using Backends = ::testing::Types<SecretServiceBackend>;
TYPED_TEST_SUITE(CredentialStoreContract, Backends);

TYPED_TEST(CredentialStoreContract, StoresReplacesAndRemovesATextSecret) {
  const auto entry = this->open(fresh_service(), "vault-key");
  ASSERT_TRUE(this->store().set_secret(entry, Secret::copy_of("ilk değer")).has_value());
  EXPECT_TRUE(holds_text(this->store().get_secret(entry), "ilk değer"));

  // A second set replaces the first; a new handle on the same names reads the same entry.
  ASSERT_TRUE(this->store().set_secret(entry, Secret::copy_of("ikinci değer İı")).has_value());
  const auto again = this->open(entry.service, entry.user);
  EXPECT_TRUE(holds_text(this->store().get_secret(again), "ikinci değer İı"));

  ASSERT_TRUE(this->store().delete_entry(entry).has_value());
  auto gone = this->store().get_secret(again);
  ASSERT_TRUE(gone.has_value()) << gone.error().text();
  EXPECT_FALSE(gone->has_value());
}

TYPED_TEST(CredentialStoreContract, AbsentEntryReadsAsNothingAndDeletesQuietly) {
  const auto entry = this->open(fresh_service(), "vault-key");
  auto got = this->store().get_secret(entry);
  ASSERT_TRUE(got.has_value()) << got.error().text();
  EXPECT_FALSE(got->has_value());
  EXPECT_TRUE(this->store().delete_entry(entry).has_value());
}

TYPED_TEST(CredentialStoreContract, EntriesOfOtherUsersAndServicesAreSeparate) {
  const std::string service = fresh_service();
  const auto key = this->open(service, "vault-key");
  const auto token = this->open(service, "session-token");
  const auto elsewhere = this->open(fresh_service(), "vault-key");
  ASSERT_TRUE(this->store().set_secret(key, Secret::copy_of("anahtar")).has_value());
  ASSERT_TRUE(this->store().set_secret(token, Secret::copy_of("jeton")).has_value());

  EXPECT_TRUE(holds_text(this->store().get_secret(key), "anahtar"));
  EXPECT_TRUE(holds_text(this->store().get_secret(token), "jeton"));
  auto other = this->store().get_secret(elsewhere);
  ASSERT_TRUE(other.has_value());
  EXPECT_FALSE(other->has_value());

  ASSERT_TRUE(this->store().delete_entry(key).has_value());
  EXPECT_TRUE(holds_text(this->store().get_secret(token), "jeton"));
}

TEST(SecretServiceStore, RefusesNamesTheBusCannotCarry) {
  struct Case {
    const char* label;
    std::string service;
    std::string user;
    std::string message;
  };
  const Case cases[] = {
      {"service not UTF-8", "ai.mirvak.\xFF", "vault-key",
       "Attribute service is invalid: it is not UTF-8 text"},
      {"user with a NUL", "ai.mirvak.kasa", std::string("vault\0key", 9),
       "Attribute user is invalid: it contains a NUL character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto entry = platform_credential_store().open_entry(c.service, c.user);
    ASSERT_FALSE(entry.has_value());
    EXPECT_EQ(entry.error(), AppError::keychain(c.message));
  }
}

TEST(SecretServiceStore, SecretThatIsNotUtf8ReadsAsNotText) {
  CredentialStore& store = platform_credential_store();
  auto entry = store.open_entry(fresh_service(), "vault-key");
  ASSERT_TRUE(entry.has_value());
  // The Secret Service stores bytes; a secret put there by another program may be anything.
  ASSERT_TRUE(store.set_secret(*entry, Secret::copy_of("ab\xC3\x28")).has_value());
  auto got = store.get_secret(*entry);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), errors::not_text());
  EXPECT_EQ(app_error_message(got.error()), "Anahtar zinciri hatası: Data is not UTF-8 encoded");

  // A NUL character is valid UTF-8 and comes back whole.
  ASSERT_TRUE(store.set_secret(*entry, Secret::copy_of(std::string_view("a\0b", 3))).has_value());
  EXPECT_TRUE(holds_text(store.get_secret(*entry), std::string_view("a\0b", 3)));
  ASSERT_TRUE(store.delete_entry(*entry).has_value());
}

// The store's failures on a session bus where the keyring cannot serve. The calls must run in a
// process whose session bus is that bus (libsecret binds to the first session bus it meets), so
// the parent test starts the bus and runs the child below in a new process of this program.
constexpr const char* kChildCase = "MIRVAK_TEST_UNSERVED_STORE";

struct UnservedCase {
  const char* label;
  bool with_keyring;        // a gnome-keyring daemon started with an empty password
  std::string set_failure;  // the whole Keychain text of set_secret
  bool get_fails;           // get_secret and delete_entry fail with the same text as set
};

const UnservedCase kUnservedCases[] = {
    {"no keyring on the bus", false,
     "Couldn't access platform secure storage: The name org.freedesktop.secrets was not "
     "provided by any .service files",
     true},
    {"keyring without an unlocked login collection", true,
     "Platform secure storage failure: Object does not exist at path "
     "\u201c/org/freedesktop/secrets/collection/login\u201d",
     false},
};

TEST(SecretServiceStoreUnserved, DISABLED_ChildAnswersKeychainErrors) {
  const char* label = std::getenv(kChildCase);
  ASSERT_NE(label, nullptr) << "runs only as the child of UnservedStoreAnswersKeychainErrors";
  const UnservedCase* found = nullptr;
  for (const auto& c : kUnservedCases) {
    if (std::string_view(c.label) == label) found = &c;
  }
  ASSERT_NE(found, nullptr);

  CredentialStore& store = platform_credential_store();
  auto entry = store.open_entry("ai.mirvak.kasa", "vault-key");
  ASSERT_TRUE(entry.has_value()) << "opening names nothing on the bus";
  auto set = store.set_secret(*entry, Secret::copy_of("00"));
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(set.error(), AppError::keychain(found->set_failure));

  auto got = store.get_secret(*entry);
  auto deleted = store.delete_entry(*entry);
  if (found->get_fails) {
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), AppError::keychain(found->set_failure));
    ASSERT_FALSE(deleted.has_value());
    EXPECT_EQ(deleted.error(), AppError::keychain(found->set_failure));
  } else {
    // Nothing was stored, so nothing is found and nothing needs deleting.
    ASSERT_TRUE(got.has_value()) << got.error().text();
    EXPECT_FALSE(got->has_value());
    EXPECT_TRUE(deleted.has_value());
  }
}

TEST(SecretServiceStoreUnserved, UnservedStoreAnswersKeychainErrors) {
  for (const auto& c : kUnservedCases) {
    SCOPED_TRACE(c.label);
    testing::PrivateSessionBus bus;
    if (c.with_keyring) bus.start_keyring("");
    const auto run = testing::run_this_program(
        {"--gtest_filter=SecretServiceStoreUnserved.DISABLED_ChildAnswersKeychainErrors",
         "--gtest_also_run_disabled_tests"},
        {"DBUS_SESSION_BUS_ADDRESS=" + bus.address(), std::string(kChildCase) + "=" + c.label});
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace mirvak
