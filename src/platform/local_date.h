#pragma once

#include <string>

#include "platform/clock.h"

namespace mirvak {

// The calendar date of `time` in the system's time zone, as "YYYY-MM-DD".
std::string local_date_text(UtcTime time);

}  // namespace mirvak
