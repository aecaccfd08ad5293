/*
 * Turns the JSON arguments of a command into typed values, or into an error text saying what was
 * found and what was expected. Each decode first settles an absent key, which arrives as a null
 * pointer, then checks the JSON type; the integer decoders pass the range check to decode_integer
 * or decode_unsigned. Nothing is converted between kinds, so the string "5" and the number 5.0 are
 * both refused as integers.
 */
#include "commands/arguments.h"

#include <limits>

namespace mirvak {
namespace {

AppError missing_key() { return AppError::other("the key is missing"); }

// For a value of the wrong JSON kind: true given for a text reads "invalid type: boolean `true`,
// expected a string".
AppError wrong_type(const Json& found, std::string_view expected) {
  return AppError::other("invalid type: " + describe_json_type(found) + ", expected " +
                         std::string(expected));
}

// For an integer outside the limits: 70000 given for a 16-bit argument reads "invalid value:
// 70000, expected an integer from 0 to 65535".
AppError out_of_range(const Json& found, std::string_view expected) {
  return AppError::other("invalid value: " + found.dump() + ", expected " + std::string(expected));
}

}  // namespace

std::string describe_json_type(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string:
      // The dump keeps the quotes and escapes, so control characters in the argument do not reach
      // the message raw.
      return "string " + value.dump();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "bytes";
  }
}

Result<std::int64_t> decode_integer(const Json& value, std::int64_t min, std::int64_t max) {
  const std::string expected =
      "an integer from " + std::to_string(min) + " to " + std::to_string(max);
  // The unsigned test must come first, because is_number_integer is also true for unsigned
  // numbers. Read as signed, 18446744073709551615 would turn into -1 and pass the range check.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(max)) return out_of_range(value, expected);
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < min || number > max) return out_of_range(value, expected);
    return number;
  }
  return wrong_type(value, expected);
}

Result<std::uint64_t> decode_unsigned(const Json& value, std::uint64_t max) {
  const std::string expected = "an integer from 0 to " + std::to_string(max);
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > max) return out_of_range(value, expected);
    return number;
  }
  // Values built in code (not parsed) hold non-negative numbers as signed integers.
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    // The sign is tested before the cast, which would turn -1 into the largest 64-bit value and
    // let it pass when max is that large.
    if (number < 0 || static_cast<std::uint64_t>(number) > max)
      return out_of_range(value, expected);
    return static_cast<std::uint64_t>(number);
  }
  return wrong_type(value, expected);
}

Result<std::string> TextArg::decode(const Json* value) const {
  if (value == nullptr) return missing_key();
  if (!value->is_string()) return wrong_type(*value, "a string");
  return value->get<std::string>();
}

Result<std::optional<std::string>> OptionalTextArg::decode(const Json* value) const {
  // An absent key and a JSON null both give none, while an empty string is a present value.
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return wrong_type(*value, "a string or null");
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::uint32_t> U32Arg::decode(const Json* value) const {
  if (value == nullptr) return missing_key();
  auto number = decode_unsigned(*value, std::numeric_limits<std::uint32_t>::max());
  if (!number) return number.error();
  // The limit passed above guarantees that this narrowing loses nothing.
  return static_cast<std::uint32_t>(*number);
}

Result<std::int64_t> I64Arg::decode(const Json* value) const {
  if (value == nullptr) return missing_key();
  // With the full signed range as limits, only a number above 9223372036854775807 can be out of
  // range.
  return decode_integer(*value, std::numeric_limits<std::int64_t>::min(),
                        std::numeric_limits<std::int64_t>::max());
}

Result<std::optional<std::int64_t>> OptionalI64Arg::decode(const Json* value) const {
  if (value == nullptr || value->is_null()) return std::optional<std::int64_t>();
  auto number = decode_integer(*value, std::numeric_limits<std::int64_t>::min(),
                               std::numeric_limits<std::int64_t>::max());
  if (!number) return number.error();
  return std::optional<std::int64_t>(*number);
}

Result<std::optional<std::uint16_t>> OptionalU16Arg::decode(const Json* value) const {
  if (value == nullptr || value->is_null()) return std::optional<std::uint16_t>();
  auto number = decode_unsigned(*value, std::numeric_limits<std::uint16_t>::max());
  if (!number) return number.error();
  return std::optional<std::uint16_t>(static_cast<std::uint16_t>(*number));
}

Result<Json> JsonArg::decode(const Json* value) const {
  // The pointer tells an absent key from a JSON null, which is returned as a value.
  if (value == nullptr) return missing_key();
  return *value;
}

}  // namespace mirvak
