#pragma once

#include <string>

#include "base/utc_time.h"

namespace mirvak {

// The stored time text: RFC 3339 in UTC with "T" and the offset "+00:00" (never "Z"); the
// fraction is left out when zero, else 3, 6 or 9 digits, the fewest that hold it exactly.
// Texts of one format sort in time order for years 0000-9999.
std::string rfc3339_utc(UtcTime time);

}  // namespace mirvak
