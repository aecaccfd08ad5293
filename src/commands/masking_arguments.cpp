/*
 * Turns the raw JSON argument of a masking command into a typed value or an error. Each decoder
 * first refuses an absent key, which arrives as a null pointer, then a value of the wrong JSON
 * type, and only then calls the parser that knows the members, whose own errors pass through.
 */
#include "commands/masking_arguments.h"

#include "base/concat.h"
#include "commands/arguments.h"

namespace mirvak {
namespace {

AppError missing_key() { return AppError::other("the key is missing"); }

AppError wrong_type(const Json& found, std::string_view expected) {
  return AppError::other(
      concat({"invalid type: ", describe_json_type(found), ", expected ", expected}));
}

}  // namespace

Result<EntityKind> EntityKindArg::decode(const Json* value) const {
  if (value == nullptr) return missing_key();
  if (value->is_string()) return entity_kind_from_json(*value);
  if (value->is_object()) {
    // `{}` is refused here with a count of 0, so `begin()` below has a member to read.
    if (value->size() != 1) {
      return AppError::other(concat({"invalid value: a map of ", std::to_string(value->size()),
                                     " members, expected a map of one kind name to null"}));
    }
    const auto member = value->begin();
    auto kind = entity_kind_from_json(Json(member.key()));
    if (!kind) return kind.error();
    // The name is checked before its value: `{"kisi": 1}` passes the name and fails here.
    if (!member.value().is_null()) return wrong_type(member.value(), "null");
    return *kind;
  }
  return wrong_type(*value, concat({"a kind name, ", entity_kind_expectation()}));
}

Result<MaskRequest> MaskRequestArg::decode(const Json* value) const {
  if (value == nullptr) return missing_key();
  if (!value->is_object()) return wrong_type(*value, "a map with `text`");
  return mask_request_from_json(*value);
}

Result<MaskingSettings> MaskingSettingsArg::decode(const Json* value) const {
  if (value == nullptr) return missing_key();
  if (!value->is_object()) return wrong_type(*value, "a map of masking settings");
  return masking_settings_from_json(*value);
}

}  // namespace mirvak
