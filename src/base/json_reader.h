#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/json.h"

namespace mirvak {

// A parsed JSON document with the keys its objects give more than once. The plain reader keeps
// the last value of a repeated key silently; records that must refuse repeats look here.
struct JsonDocument {
  Json value;
  // Each repeated key as the path of its object and the key: "/key" at the top,
  // "/outer/key" inside the object under "outer", "/list/-/key" inside an array's object.
  std::set<std::string> repeated_keys;
};

// The one JSON document of `text` (white space around it allowed); an empty optional when the
// text is not exactly one JSON document.
std::optional<JsonDocument> read_json_document(std::string_view text);

// The value of a JSON integer (written without fraction or exponent) in the signed 64-bit
// range; an empty optional for every other value.
std::optional<std::int64_t> json_int64(const Json& value);

}  // namespace mirvak
