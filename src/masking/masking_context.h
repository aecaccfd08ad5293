#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "masking/entity_kind.h"

namespace mirvak {

// One name of the user's party-name dictionary: every occurrence of `value` (compared by its fold
// key) is masked as `kind`.
struct DictionaryEntry {
  std::string value;
  EntityKind kind;

  bool operator==(const DictionaryEntry&) const = default;
};

// The longest party name the dictionary takes, in characters: a name is a few words, and the
// cost of compiling and searching the dictionary grows with its longest names.
inline constexpr std::size_t kMaxDictionaryNameCharacters = 256;

class CompiledDictionary;

// {"value": text, "kind": kind name}.
void to_json(Json& json, const DictionaryEntry& entry);

// What masking one text needs, read from the vault in one call.
struct MaskingContext {
  bool enabled = true;                      // the settings' master switch
  std::vector<DictionaryEntry> dictionary;  // oldest first
  EntityKindSet enabled_kinds;              // the kinds searched for
  // When set, the compiled form of the dictionary's entries of the enabled kinds (from a
  // DictionaryCache), searched in place of `dictionary`, which may then be left empty.
  std::shared_ptr<const CompiledDictionary> compiled_dictionary;
};

}  // namespace mirvak
