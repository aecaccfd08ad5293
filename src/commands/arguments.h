#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace mirvak {

// Decoders of named command arguments. Each has the argument's `key`, its decoded `type`, and
// decode(value), where `value` is null when the key is absent from the arguments object.
// A failure is Other holding the reader's description of the fault (what was found, what was
// expected); the dispatcher prefixes the command and the key.

// A JSON description of what a value is, for argument errors ("a number", "null", ...).
std::string describe_json_type(const Json& value);

struct TextArg {
  using type = std::string;
  std::string_view key;
  Result<type> decode(const Json* value) const;
};

// Absent or null: none.
struct OptionalTextArg {
  using type = std::optional<std::string>;
  std::string_view key;
  Result<type> decode(const Json* value) const;
};

struct U32Arg {
  using type = std::uint32_t;
  std::string_view key;
  Result<type> decode(const Json* value) const;
};

struct I64Arg {
  using type = std::int64_t;
  std::string_view key;
  Result<type> decode(const Json* value) const;
};

struct OptionalI64Arg {
  using type = std::optional<std::int64_t>;
  std::string_view key;
  Result<type> decode(const Json* value) const;
};

struct OptionalU16Arg {
  using type = std::optional<std::uint16_t>;
  std::string_view key;
  Result<type> decode(const Json* value) const;
};

// Any JSON value, null included; only an absent key is refused.
struct JsonArg {
  using type = Json;
  std::string_view key;
  Result<type> decode(const Json* value) const;
};

// The integer value of a JSON number written without fraction or exponent, if it lies in
// [min, max]. Shared by the integer decoders.
Result<std::int64_t> decode_integer(const Json& value, std::int64_t min, std::int64_t max);
Result<std::uint64_t> decode_unsigned(const Json& value, std::uint64_t max);

}  // namespace mirvak
