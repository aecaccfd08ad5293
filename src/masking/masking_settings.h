#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "masking/entity_kind.h"

namespace mirvak {

// Per kind name, whether that kind is searched for. Ordered by ascending byte order of the keys,
// which is also the order of the JSON form. Keys are compared exactly and need not name a kind.
using MaskingRules = std::map<std::string, bool, std::less<>>;

// The user's masking settings, one record per vault.
struct MaskingSettings {
  bool enabled = true;  // master switch: false leaves every text unchanged
  MaskingRules rules;
  bool ask_before_send = true;  // kept for the user interface; the core never acts on it

  bool operator==(const MaskingSettings&) const = default;
};

// One member per kind, true for every kind except "adres".
MaskingRules default_masking_rules();

// enabled and askBeforeSend true, the default rules.
MaskingSettings default_masking_settings();

// The kinds searched for: every rule that is true and whose key names a kind. A kind without a
// rule is not searched for.
EntityKindSet enabled_kinds_from_rules(const MaskingRules& rules);

// UnknownRule holding the first key (in ascending byte order) that names no kind; success when
// every key names a kind. Storing settings must pass this check; decoding does not apply it.
Result<void> check_masking_rules(const MaskingRules& rules);

// The JSON object with the members "enabled", "rules" (keys ascending), "askBeforeSend".
void to_json(Json& json, const MaskingSettings& settings);

// The compact JSON text (no white space) of the settings, as the vault stores it.
std::string masking_settings_to_json(const MaskingSettings& settings);

// Decodes the JSON object form. All three members are required and type-checked; other members
// are ignored; rule keys are not checked against the kind names. A failure is Other holding the
// reader's description of the fault.
Result<MaskingSettings> masking_settings_from_json(const Json& json);

// Parses and decodes a stored JSON text. Failures as above, or the JSON reader's own text.
Result<MaskingSettings> masking_settings_from_json_text(std::string_view text);

}  // namespace mirvak
