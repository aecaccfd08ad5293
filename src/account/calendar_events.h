#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"

namespace mirvak {

// The calendar requests of the cloud and the reading of their answers. Events are JSON objects
// of the cloud's own shape; only their date-time texts are looked at.

inline constexpr std::string_view kCalendarEventsPath = "/api/Calendar/events";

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
