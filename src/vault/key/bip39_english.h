#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace mirvak {

// The English word list of the BIP-39 standard: 2048 lower-case ASCII words, the only list the
// recovery phrase uses. Each word stands for 11 bits, its position in the list.
inline constexpr std::size_t kBip39WordCount = 2048;

// The words in the standard's order.
std::span<const std::string_view, kBip39WordCount> bip39_english_words();

// The position of `word` in the list; nullopt unless it is a whole word of the list written
// exactly as there (no case folding, no prefix matching).
std::optional<std::uint16_t> bip39_word_index(std::string_view word);

}  // namespace mirvak
