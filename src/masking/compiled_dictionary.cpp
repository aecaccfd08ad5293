/*
 * Turns dictionary entries into one search over their fold keys, leaving out the kinds that are
 * not enabled. Needle i comes from entries_[i], which is how a needle leads back to its kind, so
 * neither side may be filtered or reordered alone.
 */
#include "masking/compiled_dictionary.h"

#include <string>

#include "masking/turkish_fold.h"

namespace mirvak {
namespace {

std::vector<std::string> fold_values(const std::vector<DictionaryEntry>& entries) {
  std::vector<std::string> needles;
  needles.reserve(entries.size());
  for (const DictionaryEntry& entry : entries) needles.push_back(fold_key(entry.value));
  return needles;
}

}  // namespace

// entries_ is declared before search_ and so is initialised first; the needles must come from the
// member, because the parameter has been moved from by then.
CompiledDictionary::CompiledDictionary(std::vector<DictionaryEntry> entries)
    : entries_(std::move(entries)), search_(fold_values(entries_)) {}

std::shared_ptr<const CompiledDictionary> CompiledDictionary::build(
    const std::vector<DictionaryEntry>& dictionary, EntityKindSet enabled) {
  std::vector<DictionaryEntry> entries;
  entries.reserve(dictionary.size());
  for (const DictionaryEntry& entry : dictionary) {
    if (enabled.contains(entry.kind)) entries.push_back(entry);
  }
  return std::make_shared<const CompiledDictionary>(std::move(entries));
}

}  // namespace mirvak
