/*
 * Checks that calendar dates without a time zone are marked as UTC by a trailing Z, that the rest
 * of an answer stays as it was, and that an event's path carries its id. normalize_event_dates
 * changes one event in place, and normalize_event_list does the same for the elements of an array.
 * The date tests compare whole values afterwards, so an unwanted change elsewhere fails them too.
 */
#include "account/calendar_events.h"

#include <gtest/gtest.h>

#include <limits>

namespace mirvak {
namespace {

// The hyphens of the date itself are no offset: "2025-03-01" gains a Z, while "-05:00" after a
// time leaves the value alone. Text need not be a date to gain one, so "" becomes "Z"; null and
// numbers stay.
TEST(NormalizeEventDates, AppendsZOnlyToTimesWithoutAZone) {
  struct Case {
    const char* label;
    Json value;
    Json expected;
  };
  const Case cases[] = {
      {"zone-less time", "2025-03-01T09:00:00", "2025-03-01T09:00:00Z"},
      {"positive offset", "2025-03-01T09:00:00+03:00", "2025-03-01T09:00:00+03:00"},
      {"UTC with fraction", "2025-03-01T09:00:00.000Z", "2025-03-01T09:00:00.000Z"},
      // The cloud's zone-less reading used to turn these into "-05:00Z" and "zZ".
      {"negative offset", "2025-03-01T09:00:00-05:00", "2025-03-01T09:00:00-05:00"},
      {"negative offset without colon", "2025-03-01T09:00:00-0500", "2025-03-01T09:00:00-0500"},
      {"lower-case z", "2025-03-01T09:00:00z", "2025-03-01T09:00:00z"},
      {"space before the time", "2025-03-01 09:00:00-05:00", "2025-03-01 09:00:00-05:00"},
      {"space before a zone-less time", "2025-03-01 09:00:00", "2025-03-01 09:00:00Z"},
      {"lower-case t", "2025-03-01t09:00:00", "2025-03-01t09:00:00Z"},
      {"date only", "2025-03-01", "2025-03-01Z"},
      {"empty", "", "Z"},
      {"null", nullptr, nullptr},
      {"number", 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Json event = {{"startDate", c.value}};
    normalize_event_dates(event);
    EXPECT_EQ(event, Json({{"startDate", c.expected}}));
  }
}

TEST(NormalizeEventDates, TouchesOnlyTheFourDateKeysOfAnObject) {
  Json event = Json::parse(
      R"({"id":3,"title":"Duruşma 09:00","updatedDate":"","endDate":"2025-03-01T10:00:00",)"
      R"("createdDate":null,"startDate":"2025-03-01T09:00:00","reminder":"2025-03-01T08:00:00"})");
  normalize_event_dates(event);
  // Compared as text, so the key order counts too. "reminder" holds a zone-less time and still
  // gains no Z: the key decides, not the look of the value.
  EXPECT_EQ(
      event.dump(),
      R"({"id":3,"title":"Duruşma 09:00","updatedDate":"Z","endDate":"2025-03-01T10:00:00Z",)"
      R"("createdDate":null,"startDate":"2025-03-01T09:00:00Z","reminder":"2025-03-01T08:00:00"})");

  // An array, a text or null at the top is no event and comes back unchanged, even where it holds
  // a zone-less time.
  for (const char* untouched : {R"(["2025-03-01T09:00:00"])", "\"2025-03-01T09:00:00\"", "null"}) {
    SCOPED_TRACE(untouched);
    Json value = Json::parse(untouched);
    normalize_event_dates(value);
    EXPECT_EQ(value, Json::parse(untouched));
  }
}

TEST(NormalizeEventList, NormalisesTheEventsOfAnArrayAndPassesOtherAnswersOn) {
  Json list = Json::parse(
      R"([{"startDate":"2025-03-01T09:00:00"},{"startDate":"2025-03-01T09:00:00+03:00"},7])");
  normalize_event_list(list);
  EXPECT_EQ(list, Json::parse(R"([{"startDate":"2025-03-01T09:00:00Z"},)"
                              R"({"startDate":"2025-03-01T09:00:00+03:00"},7])"));

  // The list has to be the array itself; one wrapped in an object is not searched for.
  Json wrapped = Json::parse(R"({"items":[{"startDate":"2025-03-01T09:00:00"}]})");
  const Json before = wrapped;
  normalize_event_list(wrapped);
  EXPECT_EQ(wrapped, before);
}

TEST(CalendarEventPath, WritesTheIdInPlainDecimal) {
  EXPECT_EQ(calendar_event_path(42), "/api/Calendar/events/42");
  EXPECT_EQ(calendar_event_path(-7), "/api/Calendar/events/-7");
  // The smallest id has no positive counterpart in 64 bits, so negating it before writing the
  // digits would overflow.
  EXPECT_EQ(calendar_event_path(std::numeric_limits<std::int64_t>::min()),
            "/api/Calendar/events/-9223372036854775808");
}

}  // namespace
}  // namespace mirvak
