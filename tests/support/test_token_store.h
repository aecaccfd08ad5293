#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "account/session_token.h"
#include "platform/credential_store.h"
#include "support/faulty_credential_store.h"
#include "support/vault_test_support.h"

namespace mirvak::testing {

// The real credential store under entries of the test's own, with the session token helpers.
// Hand `store` (or its address) to the code under test; fail its calls through it. The test's
// own writes take `lock`, not the state's: they run between the commands, not beside them.
struct TestTokenStore {
  FaultyCredentialStore store{platform_credential_store()};
  SessionTokenLock lock;

  void put(std::string_view token) {
    auto stored = store_session_token(store, lock, Secret::copy_of(token));
    ASSERT_TRUE(stored.has_value()) << ::testing::PrintToString(stored.error());
  }
  // The stored token as text, "<none>" when none is stored (test tokens are no secrets).
  std::string stored() {
    auto token = load_session_token(store);
    EXPECT_TRUE(token.has_value()) << ::testing::PrintToString(token.error());
    if (!token || !*token) return "<none>";
    return std::string((*token)->expose_text());
  }
};

}  // namespace mirvak::testing
