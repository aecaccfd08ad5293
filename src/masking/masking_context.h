#pragma once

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

// {"value": text, "kind": kind name}.
void to_json(Json& json, const DictionaryEntry& entry);

// What masking one text needs, read from the vault in one call.
struct MaskingContext {
  bool enabled = true;                      // the settings' master switch
  std::vector<DictionaryEntry> dictionary;  // oldest first
  EntityKindSet enabled_kinds;              // the kinds searched for
};

}  // namespace mirvak
