#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "masking/dictionary_search.h"
#include "masking/entity_kind.h"
#include "masking/masking_context.h"

namespace mirvak {

// The party-name dictionary folded and compiled into one search. Folding a thousand names and
// building the automaton costs more than searching a chat message, and the dictionary changes
// rarely, so the compiled form is kept and reused while the same names come back.
class CompiledDictionary {
 public:
  // The compiled form of the entries of `dictionary` whose kind is in `enabled`, in their order
  // (needle i of the search is the i-th of them). Answers the form built by an earlier call when
  // that call had the same entries, in the same order, of the same enabled kinds; otherwise
  // builds it and keeps it in place of the earlier one. Safe from several threads at once.
  static std::shared_ptr<const CompiledDictionary> of(
      const std::vector<DictionaryEntry>& dictionary, EntityKindSet enabled);

  // Drops the kept form, so that no party name stays in memory once the vault is locked.
  static void forget_kept();

  // Builds the search of `entries` (each value folded with fold_key).
  explicit CompiledDictionary(std::vector<DictionaryEntry> entries);

  bool empty() const { return entries_.empty(); }
  const DictionarySearch& search() const { return search_; }
  EntityKind kind(std::size_t needle) const { return entries_[needle].kind; }

 private:
  // Whether this form was built from exactly the enabled entries of `dictionary`.
  bool built_from(const std::vector<DictionaryEntry>& dictionary, EntityKindSet enabled) const;

  std::vector<DictionaryEntry> entries_;
  DictionarySearch search_;
};

}  // namespace mirvak
