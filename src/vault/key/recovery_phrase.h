#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"
#include "platform/secret.h"

namespace mirvak {

// A valid BIP-39 mnemonic of the English list: 12, 15, 18, 21 or 24 words whose last bits
// carry the checksum of the entropy. Only the generator and the parser below make one.
class Mnemonic {
 public:
  // The phrase as text: the words in order, lower case, joined by one blank (U+0020).
  const Secret& text() const { return text_; }

 private:
  explicit Mnemonic(Secret text) : text_(std::move(text)) {}
  friend Result<Mnemonic> mnemonic_from_entropy(std::span<const std::uint8_t> entropy);
  friend Result<Mnemonic> parse_mnemonic(std::string_view typed);

  Secret text_;
};

// The mnemonic of `entropy`. Entropy of other than 128 to 256 bits in steps of 32 answers
// Other "entropy was not between 128-256 bits or not a multiple of 32 bits: {} bits".
// Every intermediate buffer is wiped.
Result<Mnemonic> mnemonic_from_entropy(std::span<const std::uint8_t> entropy);

// The mnemonic a user typed. The text is split at White_Space and the words are joined by one
// blank; nothing else changes (no case folding, no normalisation). The first failing check,
// in this order, answers InvalidRecoveryPhrase with its Turkish reason:
//   no word at all                     "hiç kelime yazılmadı. ..."
//   the first word not in the list     "1. kelime, ... listesinde yok. ..."
//   not 12, 15, 18, 21 or 24 words     "{} kelime yazıldı, ..."
//   a word not in the list             "{}. kelime, ... listesinde yok. ..."
//   the checksum does not match        "kelimelerin hepsi listede var ama birbirini tutmuyor: ..."
// Word numbers count from one; no reason repeats a typed word. Every intermediate buffer is
// wiped.
Result<Mnemonic> parse_mnemonic(std::string_view typed);

}  // namespace mirvak
