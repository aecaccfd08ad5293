#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"

namespace mirvak {

// The calendar requests of the cloud and the reading of their answers. Events are JSON objects
// of the cloud's own shape; only their date-time texts are looked at.

inline constexpr std::string_view kCalendarEventsPath = "/api/Calendar/events";

// The answer bounds of the calendar calls. A month's list holds tens of events, and 5,000 events
// with descriptions take about 1 MiB; one saved event is its few fields and the user's text.
inline constexpr std::size_t kMaxCalendarListBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kMaxCalendarEventBytes = 1024 * 1024;

// "/api/Calendar/events/{id}", the id in decimal ("-" before a negative one).
std::string calendar_event_path(std::int64_t id);

// Whether a date-time text names its zone: it ends in "Z" or "z", holds a "+", or its time part
// (after "T", "t" or a space) holds a "-" offset.
bool has_zone_designator(std::string_view date_time);

// Appends "Z" to each of "startDate", "endDate", "createdDate" and "updatedDate" of an event
// object whose value is a text without a zone designator, so that zone-less times read as UTC.
// Anything else (values that are not texts, a value that is not an object) stays as it is.
void normalize_event_dates(Json& event);

// normalize_event_dates on every element of an array answer; any other answer stays as it is.
void normalize_event_list(Json& answer);

}  // namespace mirvak
