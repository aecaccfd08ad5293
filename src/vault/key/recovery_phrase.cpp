#include "vault/key/recovery_phrase.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/white_space.h"
#include "vault/key/bip39_english.h"
#include "vault/key/openssl_error.h"

// BIP-39 in brief: the entropy (ENT bits, 128..256 in steps of 32) is followed by the first
// ENT/32 bits of its SHA-256 digest; the whole is cut into 11-bit groups, most significant bit
// first, and each group picks a word of the list. 12 words carry 128 bits, 24 words 256.

namespace mirvak {
namespace {

constexpr std::size_t kBitsPerWord = 11;
constexpr std::size_t kMaxBytes = 33;  // 24 words: 256 bits of entropy and 8 of checksum
constexpr const char* kChecksumMessage =
    "kelimelerin hepsi listede var ama birbirini tutmuyor: bir kelime yanlış ya da sırası "
    "değişmiş olabilir. İfadeyi kaydettiğiniz haliyle karşılaştırın.";

std::string word_count_message(std::size_t count) {
  if (count == 0) {
    return "hiç kelime yazılmadı. 12 kelimelik kurtarma ifadenizi, kelimelerin arasında boşluk "
           "bırakarak yazın.";
  }
  return std::to_string(count) +
         " kelime yazıldı, kurtarma ifadesi ise 12 kelimedir (15, 18, 21 ya da 24 kelimelik "
         "ifadeler de olur). Kelimelerin hepsini, aralarında boşluk bırakarak yazın.";
}

// `position` counts from zero; people count words from one. The word itself is never repeated:
// it is part of the phrase.
std::string unknown_word_message(std::size_t position) {
  return std::to_string(position + 1) +
         ". kelime, kurtarma ifadesi kelimelerinin listesinde yok. Bu kelimeyi kaydettiğiniz "
         "haliyle, küçük harflerle yazın.";
}

bool is_valid_word_count(std::size_t count) { return count >= 12 && count <= 24 && count % 3 == 0; }

Result<Secret> sha256_of(std::span<const std::uint8_t> bytes) {
  Secret digest(32);
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.expose().data(), &size, EVP_sha256(),
                 nullptr) != 1 ||
      size != digest.size()) {
    return AppError::other(take_openssl_error_text());
  }
  return digest;
}

// Bit `index` of `bytes`, counted from the most significant bit of the first byte.
unsigned bit_at(std::span<const std::uint8_t> bytes, std::size_t index) {
  return (bytes[index / 8] >> (7 - index % 8)) & 1u;
}

void set_bit(std::span<std::uint8_t> bytes, std::size_t index) {
  bytes[index / 8] = static_cast<std::uint8_t>(bytes[index / 8] | (0x80u >> (index % 8)));
}

// The words joined by one blank, sized once so that no copy of the phrase is left behind.
Secret join_words(std::span<const std::string_view> words) {
  std::size_t size = words.empty() ? 0 : words.size() - 1;
  for (const auto word : words) size += word.size();
  Secret text(size);
  auto out = text.expose();
  std::size_t at = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out[at++] = ' ';
    std::memcpy(out.data() + at, words[i].data(), words[i].size());
    at += words[i].size();
  }
  return text;
}

}  // namespace

Result<Mnemonic> mnemonic_from_entropy(std::span<const std::uint8_t> entropy) {
  const std::size_t entropy_bits = entropy.size() * 8;
  if (entropy_bits < 128 || entropy_bits > 256 || entropy_bits % 32 != 0) {
    return AppError::other("entropy was not between 128-256 bits or not a multiple of 32 bits: " +
                           std::to_string(entropy_bits) + " bits");
  }
  auto digest = sha256_of(entropy);
  if (!digest) return digest.error();

  // The entropy followed by the digest's first byte, which holds every checksum bit (at most 8).
  Secret bits(entropy.size() + 1);
  std::copy(entropy.begin(), entropy.end(), bits.expose().begin());
  bits.expose()[entropy.size()] = digest->expose()[0];

  const std::size_t word_count = (entropy_bits + entropy_bits / 32) / kBitsPerWord;
  const auto list = bip39_english_words();
  const auto word_at = [&](std::size_t w) {
    std::size_t index = 0;
    for (std::size_t b = 0; b < kBitsPerWord; ++b) {
      index = index << 1 | bit_at(bits.expose(), w * kBitsPerWord + b);
    }
    return list[index];
  };
  // Sized first, then filled: the phrase never sits in a buffer that grows.
  std::size_t size = word_count - 1;
  for (std::size_t w = 0; w < word_count; ++w) size += word_at(w).size();
  Secret text(size);
  auto out = text.expose();
  std::size_t at = 0;
  for (std::size_t w = 0; w < word_count; ++w) {
    const std::string_view word = word_at(w);
    if (w > 0) out[at++] = ' ';
    std::memcpy(out.data() + at, word.data(), word.size());
    at += word.size();
  }
  return Mnemonic(std::move(text));
}

Result<Mnemonic> parse_mnemonic(std::string_view typed) {
  // Views into `typed`: the words themselves are never copied outside a Secret.
  const std::vector<std::string_view> words = split_white_space(typed);
  if (words.empty()) return AppError::invalid_recovery_phrase(word_count_message(0));
  if (!bip39_word_index(words[0])) {
    return AppError::invalid_recovery_phrase(unknown_word_message(0));
  }
  if (!is_valid_word_count(words.size())) {
    return AppError::invalid_recovery_phrase(word_count_message(words.size()));
  }

  Secret bits(kMaxBytes);
  for (std::size_t w = 0; w < words.size(); ++w) {
    const auto index = bip39_word_index(words[w]);
    if (!index) return AppError::invalid_recovery_phrase(unknown_word_message(w));
    for (std::size_t b = 0; b < kBitsPerWord; ++b) {
      if ((*index >> (kBitsPerWord - 1 - b)) & 1u) set_bit(bits.expose(), w * kBitsPerWord + b);
    }
  }

  const std::size_t total_bits = words.size() * kBitsPerWord;
  const std::size_t checksum_bits = total_bits / 33;
  const std::size_t entropy_bytes = (total_bits - checksum_bits) / 8;
  auto digest = sha256_of(bits.expose().first(entropy_bytes));
  if (!digest) return digest.error();
  const unsigned shift = static_cast<unsigned>(8 - checksum_bits);
  if ((bits.expose()[entropy_bytes] >> shift) != (digest->expose()[0] >> shift)) {
    return AppError::invalid_recovery_phrase(kChecksumMessage);
  }
  return Mnemonic(join_words(words));
}

}  // namespace mirvak
