/*
 * Supplies the default masking settings, reduces rules to the set of kinds to search for, and
 * converts settings to and from JSON. Stored text is parsed first and then decoded member by
 * member, and the first fault ends the work and comes back as an error result. Decoding keeps a
 * rule key that names no kind, so check_masking_rules has to run separately before settings are
 * stored.
 */
#include "masking/masking_settings.h"

#include "base/concat.h"

namespace mirvak {
namespace {

AppError missing_field(std::string_view name) {
  return AppError::other(concat({"missing field `", name, "`"}));
}

AppError wrong_type(std::string_view where, const Json& found, std::string_view expected) {
  return AppError::other(
      concat({where, ": invalid type: ", found.type_name(), ", expected ", expected}));
}

Result<bool> boolean_member(const Json& object, std::string_view name) {
  const auto found = object.find(std::string(name));
  if (found == object.end()) return missing_field(name);
  // Nothing is coerced: 1, "true" and null are all refused.
  if (!found->is_boolean()) return wrong_type(concat({"`", name, "`"}), *found, "a boolean");
  return found->get<bool>();
}

}  // namespace

MaskingRules default_masking_rules() {
  MaskingRules rules;
  for (EntityKind kind : kAllEntityKinds) {
    rules.emplace(std::string(entity_kind_name(kind)), kind != EntityKind::Adres);
  }
  return rules;
}

MaskingSettings default_masking_settings() {
  return MaskingSettings{
      .enabled = true, .rules = default_masking_rules(), .ask_before_send = true};
}

EntityKindSet enabled_kinds_from_rules(const MaskingRules& rules) {
  EntityKindSet kinds;
  for (const auto& [key, on] : rules) {
    if (!on) continue;
    // A key that names no kind adds nothing, so {"adres": true, "x": true} gives a set of one
    // kind.
    if (auto kind = entity_kind_from_name(key)) kinds.insert(*kind);
  }
  return kinds;
}

Result<void> check_masking_rules(const MaskingRules& rules) {
  for (const auto& [key, on] : rules) {
    // The key counts even when its rule is off: {"x": false} still fails.
    if (!entity_kind_from_name(key)) return AppError::unknown_rule(key);
  }
  return ok();
}

void to_json(Json& json, const MaskingSettings& settings) {
  Json rules = Json::object();
  for (const auto& [key, on] : settings.rules) rules[key] = on;
  json = Json::object();
  json["enabled"] = settings.enabled;
  json["rules"] = std::move(rules);
  json["askBeforeSend"] = settings.ask_before_send;
}

// An ill-formed byte in a key is written as U+FFFD, so that key reads back changed.
std::string masking_settings_to_json(const MaskingSettings& settings) {
  // Rule keys come from the page and could hold bytes that are not UTF-8; never throw on them.
  return Json(settings).dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<MaskingSettings> masking_settings_from_json(const Json& json) {
  if (!json.is_object()) return wrong_type("masking settings", json, "a map");
  MaskingSettings settings;
  auto enabled = boolean_member(json, "enabled");
  if (!enabled) return enabled.error();
  settings.enabled = *enabled;

  const auto rules = json.find("rules");
  if (rules == json.end()) return missing_field("rules");
  if (!rules->is_object()) return wrong_type("`rules`", *rules, "a map");
  for (const auto& [key, value] : rules->items()) {
    // The message names the offending rule: a string under "adres" gives "`rules`.adres: invalid
    // type: string, expected a boolean".
    if (!value.is_boolean()) return wrong_type(concat({"`rules`.", key}), value, "a boolean");
    settings.rules.insert_or_assign(key, value.get<bool>());
  }

  auto ask = boolean_member(json, "askBeforeSend");
  if (!ask) return ask.error();
  settings.ask_before_send = *ask;
  return settings;
}

Result<MaskingSettings> masking_settings_from_json_text(std::string_view text) {
  Json json;
  // Only parsing needs the catch, since decoding tests each value's type before reading it and
  // reports faults through its result.
  try {
    json = Json::parse(text);
  } catch (const Json::exception& error) {
    return app_error_from_json(error.what());
  }
  return masking_settings_from_json(json);
}

}  // namespace mirvak
