/*
 * Checks the codec's cryptography from the key text up to whole pages. Key parsing and HMAC key
 * derivation are held to tables of inputs with fixed answers, and PageCipher is then run on
 * generated page images. Its disk layout is verified with direct OpenSSL calls, so encrypt is not
 * judged merely by its own decrypt. The page number matters throughout: it is part of what the
 * HMAC covers, and page 1 carries the salt in its first bytes.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/hex.h"
#include "vault/codec/key_material.h"
#include "vault/codec/page_cipher.h"

namespace mirvak::codec {
namespace {

using Page = std::array<std::uint8_t, kPageSize>;

// Two digits make one byte, so kKey's 64 digits give a 32-byte Secret. EXPECT is used because
// ASSERT returns without a value and cannot stand in a function that returns one.
Secret secret_from_hex(std::string_view hex) {
  Secret secret(hex.size() / 2);
  EXPECT_TRUE(hex_decode_into(hex, secret.expose()));
  return secret;
}

std::array<std::uint8_t, kSaltBytes> salt_from_hex(std::string_view hex) {
  std::array<std::uint8_t, kSaltBytes> salt{};
  EXPECT_TRUE(hex_decode_into(hex, salt));
  return salt;
}

// A page image as SQLite hands it over: content, then a reserved area it does not use.
Page sample_image(std::uint32_t page_number) {
  // The value wraps at 8 bits: on page 5, byte 0 is 5, byte 1 is 12 and byte 36 is 257, stored as
  // 1. Adding the page number gives the pages used here different contents, and the reserved tail
  // stays zero.
  Page image{};
  for (int i = 0; i < kUsableBytes; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + page_number);
  // Page 1 of a database opens with SQLite's header string. On disk the salt takes its place, so
  // decrypt has to put the header back.
  if (page_number == 1) std::memcpy(image.data(), kSqliteHeader, kSaltBytes);
  return image;
}

// The bytes run 00 to 1f and are all different, so a shifted or swapped byte changes the result.
constexpr std::string_view kKey =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr std::string_view kSalt = "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf";

TEST(RawKey, AcceptsOnlyXQuoted64HexDigits) {
  const std::string digits(kKey);
  struct Case {
    const char* label;
    std::string value;
    bool accepted;
  };
  // Several refusals isolate one check. The "g" replaces a digit, keeping 64 characters, and the
  // missing quote is replaced by a space, keeping the total at 67, so length alone cannot reject
  // either. The upper-case value must decode to the same bytes as kKey.
  const Case cases[] = {
      {"lower-case digits", "x'" + digits + "'", true},
      {"upper-case digits and X",
       "X'" + std::string("000102030405060708090A0B0C0D0E0F") + digits.substr(32) + "'", true},
      {"63 digits", "x'" + digits.substr(1) + "'", false},
      {"65 digits", "x'" + digits + "0'", false},
      {"a non-hex digit", "x'" + digits.substr(1) + "g'", false},
      {"no closing quote", "x'" + digits + " ", false},
      {"a passphrase", "correct horse battery staple", false},
      {"bare hex", digits, false},
      {"a raw key with its salt (96 digits)", "x'" + digits + std::string(kSalt) + "'", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto key = parse_raw_key(c.value);
    ASSERT_EQ(key.has_value(), c.accepted);
    if (key) {
      EXPECT_TRUE(key->equals(secret_from_hex(kKey))) << "the key bytes differ";
    }
  }
}

TEST(HmacKey, IsPbkdf2Sha512OfTheKeyOverTheMaskedSalt) {
  // Expected values from Python's hashlib.pbkdf2_hmac('sha512', key, salt ^ 0x3a, 2, 32).
  struct Case {
    std::string_view key;
    std::string_view salt;
    std::string_view hmac_key;
  };
  // With the mask, kSalt's first byte a0 becomes 9a and its last byte af becomes 95. Any change to
  // the mask, rounds or digest gives another HMAC key, under which pages already written would no
  // longer verify.
  const Case cases[] = {
      {kKey, kSalt, "2149f3021c6f00413b52aae547ffc18eb796bf7ed7c6d85908fae4e701d054c5"},
      {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
       "00000000000000000000000000000000",
       "5574d31fdaa39f21c49865345525f13f0854e9529a82b205ae247506d0ad221c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.salt);
    const auto derived = derive_hmac_key(secret_from_hex(c.key), salt_from_hex(c.salt));
    ASSERT_TRUE(derived.has_value());
    EXPECT_TRUE(derived->equals(secret_from_hex(c.hmac_key))) << "the HMAC key differs";
  }
}

class PageCipherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = PageCipher::create(secret_from_hex(kKey), salt_from_hex(kSalt));
    ASSERT_TRUE(created.has_value());
    cipher_.emplace(std::move(*created));
  }
  std::optional<PageCipher> cipher_;
};

// The disk form checked with OpenSSL's one-shot calls: ciphertext, IV and HMAC where the
// format puts them, the HMAC taken over ciphertext || IV || page number (little-endian).
TEST_F(PageCipherTest, LaysPagesOutInTheVaultFormat) {
  // Taking this from derive_hmac_key does not make the check circular, since the HmacKey test pins
  // that function to outside values.
  const Secret hmac_key = *derive_hmac_key(secret_from_hex(kKey), salt_from_hex(kSalt));
  const Secret key = secret_from_hex(kKey);
  // Page 1 covers the salt, page 2 the plain layout, and 0x01020304 has four different bytes so
  // that a wrong byte order shows.
  for (const std::uint32_t page_number : {1u, 2u, 0x01020304u}) {
    SCOPED_TRACE(page_number);
    const Page image = sample_image(page_number);
    Page disk{};
    ASSERT_EQ(cipher_->encrypt(page_number, image, disk), PageOutcome::Ok);
    // The salt is stored in clear at the start of page 1, so ciphertext begins after it there and
    // at byte 0 elsewhere.
    const int offset = page_number == 1 ? kSaltBytes : 0;
    if (page_number == 1) {
      EXPECT_EQ(std::memcmp(disk.data(), salt_from_hex(kSalt).data(), kSaltBytes), 0);
    }

    // The signed range runs from the first ciphertext byte to the end of the IV. Page 1's salt
    // lies outside it and affects the HMAC only through the derived key.
    std::vector<std::uint8_t> signed_bytes(disk.begin() + offset,
                                           disk.begin() + kUsableBytes + kIvBytes);
    // Lowest byte first: 0x01020304 is appended as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) {
      signed_bytes.push_back(static_cast<std::uint8_t>(page_number >> shift));
    }
    std::uint8_t mac[kHmacBytes];
    unsigned int mac_size = 0;
    HMAC(EVP_sha512(), hmac_key.expose().data(), kKeyBytes, signed_bytes.data(),
         signed_bytes.size(), mac, &mac_size);
    ASSERT_EQ(mac_size, static_cast<unsigned>(kHmacBytes));
    EXPECT_EQ(std::memcmp(mac, disk.data() + kUsableBytes + kIvBytes, kHmacBytes), 0);

    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ASSERT_EQ(EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.expose().data(),
                                 disk.data() + kUsableBytes),
              1);
    // The usable area is whole cipher blocks with no padding. With padding left on, OpenSSL would
    // hold back the last block and written would fall short.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    Page plain{};
    int written = 0;
    ASSERT_EQ(EVP_DecryptUpdate(ctx, plain.data() + offset, &written, disk.data() + offset,
                                kUsableBytes - offset),
              1);
    EVP_CIPHER_CTX_free(ctx);
    EXPECT_EQ(written, kUsableBytes - offset);
    EXPECT_EQ(std::memcmp(plain.data() + offset, image.data() + offset, kUsableBytes - offset), 0);
  }
}

TEST_F(PageCipherTest, RoundTripsUnderAFreshIvEachWrite) {
  const Page image = sample_image(5);
  Page first{};
  Page second{};
  ASSERT_EQ(cipher_->encrypt(5, image, first), PageOutcome::Ok);
  ASSERT_EQ(cipher_->encrypt(5, image, second), PageOutcome::Ok);
  // The same image under the same number must still get a new IV, and in CBC mode that changes the
  // ciphertext as well. Otherwise equal pages could be recognised on disk.
  EXPECT_NE(std::memcmp(first.data() + kUsableBytes, second.data() + kUsableBytes, kIvBytes), 0);
  EXPECT_NE(std::memcmp(first.data(), second.data(), kUsableBytes), 0);
  for (Page* disk : {&first, &second}) {
    // decrypt works in place and clears the IV and HMAC, so the whole reserved area reads as zero
    // afterwards.
    ASSERT_EQ(cipher_->decrypt(5, *disk), PageOutcome::Ok);
    EXPECT_EQ(std::memcmp(disk->data(), image.data(), kUsableBytes), 0);
    EXPECT_EQ(std::count(disk->begin() + kUsableBytes, disk->end(), 0), kReserveBytes);
  }

  // The encrypted page 1 holds the salt where the header was, so equality with the image proves
  // that decrypt restores the header.
  Page header_page{};
  ASSERT_EQ(cipher_->encrypt(1, sample_image(1), header_page), PageOutcome::Ok);
  ASSERT_EQ(cipher_->decrypt(1, header_page), PageOutcome::Ok);
  EXPECT_EQ(header_page, [] {
    Page expected = sample_image(1);
    std::fill(expected.begin() + kUsableBytes, expected.end(), 0);
    return expected;
  }());
}

TEST_F(PageCipherTest, RefusesAnyChangedByteAndHandsOutNothing) {
  struct Case {
    const char* label;
    std::uint32_t written_as;
    std::uint32_t read_as;
    int flipped;  // -1: none
  };
  // The offsets touch each region the HMAC protects, plus the HMAC itself. In the last case every
  // byte is intact, but the HMAC was taken over page number 7 and is checked against 8.
  const Case cases[] = {
      {"a ciphertext byte", 7, 7, 100},
      {"the last ciphertext byte", 7, 7, kUsableBytes - 1},
      {"an IV byte", 7, 7, kUsableBytes + 3},
      {"an HMAC byte", 7, 7, kUsableBytes + kIvBytes + 20},
      {"page 1's first ciphertext byte", 1, 1, kSaltBytes},
      {"a page moved to another number", 7, 8, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Page disk{};
    ASSERT_EQ(cipher_->encrypt(c.written_as, sample_image(c.written_as), disk), PageOutcome::Ok);
    if (c.flipped >= 0) disk[c.flipped] ^= 0x01;
    EXPECT_EQ(cipher_->decrypt(c.read_as, disk), PageOutcome::HmacMismatch);
    // A refused page must be wiped entirely, ciphertext included, so a caller that ignores the
    // outcome finds only zeros.
    EXPECT_EQ(std::count(disk.begin(), disk.end(), 0), kPageSize) << "bytes were handed out";
  }

  Page disk{};
  ASSERT_EQ(cipher_->encrypt(3, sample_image(3), disk), PageOutcome::Ok);
  // The salt stays the same and only the key differs. The HMAC key derives from it, so a wrong key
  // is caught as a mismatch rather than returned as garbled content.
  auto other =
      PageCipher::create(secret_from_hex(std::string(63, '0') + "1"), salt_from_hex(kSalt));
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->decrypt(3, disk), PageOutcome::HmacMismatch) << "another key";
}

}  // namespace
}  // namespace mirvak::codec
