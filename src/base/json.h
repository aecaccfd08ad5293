#pragma once

#include <nlohmann/json.hpp>

namespace mirvak {

// JSON values of the command channel and the stored records; keeps key order.
using Json = nlohmann::ordered_json;

}  // namespace mirvak
