#pragma once

#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "masking/entity_kind.h"
#include "masking/masking_settings.h"
#include "masking/placeholders.h"

namespace mirvak {

// Decoders of the masking commands' arguments, in the shape of commands/arguments.h. Absent
// and null are refused by all three.

// A kind name as a JSON string ("kisi"), or an object whose one key is a kind name and whose
// value is null ({"kisi": null}).
struct EntityKindArg {
  using type = EntityKind;
  std::string_view key;
  Result<type> decode(const Json* value) const;
};

// {"conversationId": text or null, may be absent; "text": text}.
struct MaskRequestArg {
  using type = MaskRequest;
  std::string_view key;
  Result<type> decode(const Json* value) const;
};

// {"enabled": bool, "rules": {name: bool, ...}, "askBeforeSend": bool}; rule keys unchecked.
struct MaskingSettingsArg {
  using type = MaskingSettings;
  std::string_view key;
  Result<type> decode(const Json* value) const;
};

}  // namespace mirvak
