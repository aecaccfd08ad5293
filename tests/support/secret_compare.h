#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "base/hex.h"
#include "platform/secret.h"

namespace mirvak::testing {

// Whether `secret` holds the bytes written as `hex`. Reports only "equal" or "different" (and
// the sizes), so that a failing test never prints a key.
inline ::testing::AssertionResult secret_is_hex(const Secret& secret, std::string_view hex) {
  const auto expected = hex_decode(hex);
  if (!expected) return ::testing::AssertionFailure() << "the expected text is not hexadecimal";
  if (secret.size() != expected->size()) {
    return ::testing::AssertionFailure()
           << "sizes differ: " << secret.size() << " bytes, expected " << expected->size();
  }
  if (!secret.equals(Secret::copy_of(*expected))) {
    return ::testing::AssertionFailure() << "the bytes differ";
  }
  return ::testing::AssertionSuccess();
}

// Whether two secrets hold the same bytes, reported without the bytes.
inline ::testing::AssertionResult same_secret(const Secret& a, const Secret& b) {
  if (a.equals(b)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the secrets differ";
}

}  // namespace mirvak::testing
