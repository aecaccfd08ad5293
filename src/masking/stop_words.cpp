#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/utf8.h"
#include "masking/detector.h"
#include "masking/turkish_fold.h"

namespace mirvak {
namespace {

// Looked up by string_view, so that a word's prefixes need no copies.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

struct StopWordTable {
  TextSet exact;
  // The words of more than four characters, which also stop every word they begin.
  TextSet prefixes;
  // The byte lengths of those words: only prefixes of these lengths need looking up.
  std::vector<std::size_t> prefix_lengths;

  StopWordTable() {
    for (std::string_view word : STOP_WORDS) {
      std::string key = fold_key(word);
      if (character_count(key) > 4) {
        if (std::find(prefix_lengths.begin(), prefix_lengths.end(), key.size()) ==
            prefix_lengths.end()) {
          prefix_lengths.push_back(key.size());
        }
        prefixes.insert(key);
      }
      exact.insert(std::move(key));
    }
  }
};

const StopWordTable& stop_words() {
  static const StopWordTable table;
  return table;
}

}  // namespace

bool is_stop_word(std::string_view word) {
  const StopWordTable& table = stop_words();
  const std::string key = fold_key(word);
  if (table.exact.contains(key)) return true;
  // Every prefix as long as a stop word of more than four characters that ends on a character
  // boundary.
  for (const std::size_t length : table.prefix_lengths) {
    if (length >= key.size()) continue;  // the whole key was looked up above
    if (is_utf8_continuation(key[length])) continue;
    if (table.prefixes.contains(std::string_view(key).substr(0, length))) return true;
  }
  return false;
}

}  // namespace mirvak
