/*
 * Builds the request path of a calendar event and patches event JSON in place, appending a zone
 * mark to date texts that name none.
 */
#include "account/calendar_events.h"

#include "base/concat.h"

namespace mirvak {

std::string calendar_event_path(std::int64_t id) {
  return concat({kCalendarEventsPath, "/", std::to_string(id)});
}

bool has_zone_designator(std::string_view date_time) {
  if (!date_time.empty() && (date_time.back() == 'Z' || date_time.back() == 'z')) return true;
  if (date_time.find('+') != std::string_view::npos) return true;
  // A "-" is a date separator before the time part and a negative offset after it.
  const std::size_t time = date_time.find_first_of("Tt ");
  // In "2024-05-01T09:00-03:00" the search starts at the "T", so the "-" it finds is the offset's;
  // "2024-05-01" has no time part and gives false.
  return time != std::string_view::npos && date_time.find('-', time) != std::string_view::npos;
}

void normalize_event_dates(Json& event) {
  if (!event.is_object()) return;
  for (const char* key : {"startDate", "endDate", "createdDate", "updatedDate"}) {
    const auto found = event.find(key);
    if (found == event.end() || !found->is_string()) continue;
    // A reference, so that push_back edits the text inside the event.
    auto& text = found->get_ref<std::string&>();
    if (!has_zone_designator(text)) text.push_back('Z');
  }
}

void normalize_event_list(Json& answer) {
  if (!answer.is_array()) return;
  for (Json& event : answer) normalize_event_dates(event);
}

}  // namespace mirvak
