#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "masking/dictionary_search.h"
#include "masking/entity_kind.h"
#include "masking/masking_context.h"

namespace mirvak {

// The party-name dictionary folded and compiled into one search. Folding a thousand names and
// building the automaton costs more than searching a chat message: DictionaryCache keeps one
// between calls.
class CompiledDictionary {
 public:
  // The compiled form of the entries of `dictionary` whose kind is in `enabled`, in their order
  // (needle i of the search is the i-th of them).
  static std::shared_ptr<const CompiledDictionary> build(
      const std::vector<DictionaryEntry>& dictionary, EntityKindSet enabled);

  // Builds the search of `entries` (each value folded with fold_key).
  explicit CompiledDictionary(std::vector<DictionaryEntry> entries);

  bool empty() const { return entries_.empty(); }
  const DictionarySearch& search() const { return search_; }
  EntityKind kind(std::size_t needle) const { return entries_[needle].kind; }

 private:
  std::vector<DictionaryEntry> entries_;
  DictionarySearch search_;
};

}  // namespace mirvak
