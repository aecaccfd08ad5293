#include "platform/local_date.h"

#include <array>
#include <ctime>

namespace mirvak {

std::string local_date_text(UtcTime time) {
  const auto seconds = static_cast<std::time_t>(
      std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count());
  std::tm calendar{};
  // localtime_r reads the zone from TZ or the system's setting; a year it cannot represent
  // falls back to the UTC date.
  if (::localtime_r(&seconds, &calendar) == nullptr) ::gmtime_r(&seconds, &calendar);
  std::array<char, 32> text{};
  const std::size_t size = std::strftime(text.data(), text.size(), "%Y-%m-%d", &calendar);
  return std::string(text.data(), size);
}

}  // namespace mirvak
