/*
 * Compares the SHA-256 and HMAC-SHA-256 helpers with known results, including empty input, and
 * checks the byte comparison for equal, altered, shorter and empty inputs.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/hex.h"
#include "vault/key/digests.h"

namespace mirvak {
namespace {

// Returns a view without copying, so the text must outlive the span. The string literals passed in
// this file do, as they live for the whole run.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Expected values: FIPS 180-2 ("abc"), RFC 4231 test case 2, and Python's hashlib and hmac.
TEST(VaultDigests, MatchPublishedAndIndependentlyComputedValues) {
  auto empty = sha256(bytes_of(""));
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(hex_encode(*empty), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  auto abc = sha256(bytes_of("abc"));
  ASSERT_TRUE(abc.has_value());
  EXPECT_EQ(hex_encode(*abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  auto jefe = hmac_sha256(Secret::copy_of(std::string_view("Jefe")),
                          bytes_of("what do ya want for nothing?"));
  ASSERT_TRUE(jefe.has_value());
  EXPECT_EQ(hex_encode(*jefe), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // The key is the 32 bytes 00, 01 up to 1f, paired with an empty message. This covers a binary
  // key containing a zero byte, which text handling could cut short.
  std::array<std::uint8_t, 32> counting{};
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i);
  auto keyed_empty = hmac_sha256(Secret::copy_of(counting), bytes_of(""));
  ASSERT_TRUE(keyed_empty.has_value());
  EXPECT_EQ(hex_encode(*keyed_empty),
            "d38b42096d80f45f826b44a9d5607de72496a415d3f4a1a8c88e3bb9da8dc1cb");

  // The unequal pairs differ only at the very end: one in its last byte, the other by being one
  // byte shorter. A comparison that stopped early or ignored the length would call them equal.
  EXPECT_TRUE(same_bytes_in_constant_time(bytes_of("etiket"), bytes_of("etiket")));
  EXPECT_FALSE(same_bytes_in_constant_time(bytes_of("etiket"), bytes_of("etikeT")));
  EXPECT_FALSE(same_bytes_in_constant_time(bytes_of("etiket"), bytes_of("etike")));
  EXPECT_TRUE(same_bytes_in_constant_time(bytes_of(""), bytes_of("")));
}

}  // namespace
}  // namespace mirvak
