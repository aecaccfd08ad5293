/*
 * Checks the path from a recovery phrase to the vault key. Fixed phrases are parsed, stretched to
 * a seed and turned into a key, and each stage is compared with values computed elsewhere. Further
 * tests feed the same phrase with different white space and confirm that newly made phrases lead
 * back to the key they came with. A change that breaks the fixed values would also make existing
 * phrases yield other keys.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/white_space.h"
#include "support/secret_compare.h"
#include "vault/key/bip39_english.h"
#include "vault/key/recovery_key.h"
#include "vault/key/recovery_phrase.h"
#include "vault/key/vault_key_derivation.h"

namespace mirvak {
namespace {

using testing::same_secret;
using testing::secret_is_hex;

// Twelve words. The last one differs from the rest because it carries the checksum bits, which
// parsing a BIP-39 phrase depends on.
const std::string kAbandonAbout =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
// Twenty-four words: 11, 11 and 2 in the three pieces. The blank at the end of a piece matters,
// since adjacent literals are joined with nothing between them.
const std::string kAbandonArt =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
    "abandon art";

TEST(VaultKeyDerivation, MatchesIndependentlyComputedValues) {
  struct Case {
    const std::string* phrase;
    const char* seed;
    const char* key;
  };
  // Seeds: the published BIP-39 seed of "abandon ... about" with an empty passphrase; the
  // 24-word seed, and both keys, computed with Python's hashlib and hmac:
  //   seed = hashlib.pbkdf2_hmac("sha512", phrase, b"mnemonic", 2048, 64)
  //   prk  = hmac.new(b"\0" * 32, seed, "sha256").digest()
  //   key  = hmac.new(prk, b"mirvak-kasa-vault-key-v1\x01", "sha256").digest()
  const Case cases[] = {
      {&kAbandonAbout,
       "5eb00bbddcf069084889a8ab9155568165f5c453ccb85e70811aaed6f6da5fc1"
       "9a5ac40b389cd370d086206dec8aa6c43daea6690f20ad3d8d48b2d2ce9e38e4",
       "faafbb94accf73ca2fb9fa051796a84c5b58caa41927dcf45dfcede2efc72921"},
      {&kAbandonArt,
       "408b285c123836004f4b8842c89324c1f01382450c0d439af345ba7fc49acf70"
       "5489c6fc77dbd4e3dc1dd8cc6bc9f043db8ada1e243c4a0eafb290d399480840",
       "84097400937b8ab88ecfc80ff2fe0caa3db2b3a0c0b1c13fd96d7c6c8802a660"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.phrase);
    auto mnemonic = parse_mnemonic(*c.phrase);
    ASSERT_TRUE(mnemonic.has_value());
    auto seed = bip39_seed(*mnemonic);
    ASSERT_TRUE(seed.has_value());
    EXPECT_TRUE(secret_is_hex(*seed, c.seed));
    // The key is derived once from the seed and once straight from the phrase. If only the second
    // fails, the fault lies in how the steps are joined and not in the steps themselves.
    auto from_seed = vault_key_from_seed(*seed);
    ASSERT_TRUE(from_seed.has_value());
    EXPECT_TRUE(secret_is_hex(*from_seed, c.key));
    auto key = derive_vault_key(*mnemonic);
    ASSERT_TRUE(key.has_value());
    EXPECT_TRUE(secret_is_hex(*key, c.key));
  }
}

TEST(RecoveryKey, TypedPhraseGivesTheSameKeyHoweverItIsSpaced) {
  // The third entry uses white space outside ASCII: U+00A0, U+3000, U+2028 and U+0085. Its
  // literals are split because a hex escape takes in every hex digit after it, so "\xA0" directly
  // followed by "abandon" would swallow the letters "aba".
  const char* typed[] = {
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
      "about",
      "  abandon\tabandon\nabandon  abandon\r\nabandon abandon abandon abandon abandon abandon "
      "abandon about \n",
      "\xC2\xA0"
      "abandon\xE3\x80\x80"
      "abandon abandon abandon abandon abandon abandon abandon "
      "abandon abandon abandon\xE2\x80\xA8"
      "about\xC2\x85",
  };
  for (const char* text : typed) {
    SCOPED_TRACE(text);
    auto key = key_from_recovery_phrase(Secret::copy_of(text));
    ASSERT_TRUE(key.has_value()) << key.error().text();
    // The key of "abandon ... about", from the table above.
    EXPECT_TRUE(
        secret_is_hex(*key, "faafbb94accf73ca2fb9fa051796a84c5b58caa41927dcf45dfcede2efc72921"));
  }
  // Case is not folded: the capital letter makes this an unknown word. The message counts words
  // from 1, so the first word is named as word 1.
  auto refused = key_from_recovery_phrase(Secret::copy_of("Abandon"));
  ASSERT_FALSE(refused.has_value());
  ASSERT_EQ(refused.error().kind(), AppError::Kind::InvalidRecoveryPhrase);
  EXPECT_EQ(app_error_message(refused.error()),
            "Kurtarma ifadesi geçersiz: 1. kelime, kurtarma ifadesi kelimelerinin listesinde "
            "yok. Bu kelimeyi kaydettiğiniz haliyle, küçük harflerle yazın.");
}

TEST(RecoveryKey, NewPhrasesAreTwelveListWordsThatGiveTheirKey) {
  std::set<std::string> phrases;
  for (int i = 0; i < 3; ++i) {
    auto made = new_recovery_key();
    ASSERT_TRUE(made.has_value()) << made.error().text();
    // This view and the words split from it point into the made phrase, so they are valid only
    // within this turn of the loop.
    const std::string_view phrase = made->phrase.expose_text();
    const auto words = split_white_space(phrase);
    ASSERT_EQ(words.size(), 12u);
    // Splitting hides how many blanks stood between the words. Joining them again with single
    // blanks and comparing with the original brings any extra ones to light.
    std::string rejoined;
    for (const auto word : words) {
      EXPECT_TRUE(bip39_word_index(word).has_value());
      if (!rejoined.empty()) rejoined += ' ';
      rejoined += word;
    }
    EXPECT_EQ(rejoined, phrase) << "one blank between words, none around them";
    // Typing the phrase back in must give the key returned with it, otherwise the phrase could not
    // recover the vault.
    auto typed = key_from_recovery_phrase(made->phrase);
    ASSERT_TRUE(typed.has_value()) << typed.error().text();
    EXPECT_TRUE(same_secret(*typed, made->key));
    EXPECT_EQ(made->key.size(), 32u);
    phrases.emplace(phrase);
  }
  EXPECT_EQ(phrases.size(), 3u) << "each new phrase comes from fresh random bytes";
}

}  // namespace
}  // namespace mirvak
