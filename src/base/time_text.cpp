/*
 * Writes a UTC time as date, time of day and a fixed zero offset, with a fraction of a second only
 * when there is one.
 */
#include "base/time_text.h"

#include <cstdio>

namespace mirvak {

std::string rfc3339_utc(UtcTime time) {
  using namespace std::chrono;
  // Rounds down before 1970 as well: one hour before the epoch is day -1 at 23:00, where
  // truncation would give a negative time of day.
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss<nanoseconds> clock_time{time - day};
  const long long nanos = clock_time.subseconds().count();

  char buffer[64];
  int length = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02lld:%02lld:%02lld",
                             static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                             static_cast<unsigned>(date.day()),
                             static_cast<long long>(clock_time.hours().count()),
                             static_cast<long long>(clock_time.minutes().count()),
                             static_cast<long long>(clock_time.seconds().count()));
  if (nanos != 0) {
    // The shortest form that loses nothing is taken: 500,000,000 ns gives ".500", while 1,500,000
    // ns needs six digits, ".001500".
    if (nanos % 1'000'000 == 0) {
      length +=
          std::snprintf(buffer + length, sizeof buffer - length, ".%03lld", nanos / 1'000'000);
    } else if (nanos % 1'000 == 0) {
      length += std::snprintf(buffer + length, sizeof buffer - length, ".%06lld", nanos / 1'000);
    } else {
      length += std::snprintf(buffer + length, sizeof buffer - length, ".%09lld", nanos);
    }
  }
  return std::string(buffer, length) + "+00:00";
}

}  // namespace mirvak
