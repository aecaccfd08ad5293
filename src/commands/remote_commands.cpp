/*
 * Serves the court-decision and calendar commands by turning page arguments into one cloud request
 * each and shaping the reply. A handler builds its path, body or query first and returns early if
 * that fails, so a bad argument sends nothing. The cloud call then takes the shared credentials
 * and a size limit that belongs to the kind of answer. Failed calls are returned unchanged;
 * successful ones are passed on, normalized, decoded or dropped.
 */
#include "commands/remote_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "account/calendar_events.h"
#include "account/cloud_api.h"
#include "account/court_decisions.h"
#include "commands/arguments.h"
#include "commands/page_json.h"

namespace mirvak {

void register_remote_commands(CommandTable& table) {
  // The decoders listed after a handler fill its parameters after the context in the same order,
  // so the two lists must be changed together.
  table.add(
      "decisions_search", Runs::Task,
      [](CommandContext& context, std::string query, std::optional<std::uint16_t> from_year,
         std::optional<std::uint16_t> to_year) -> Result<Json> {
        auto body = decision_search_body(query, from_year, to_year);
        if (!body) return body.error();
        return cloud_api_call(context.state.cloud, *context.state.credentials, "POST",
                              kDecisionSearchPath, {}, std::move(*body), kMaxDecisionSearchBytes);
      },
      TextArg{"query"}, OptionalU16Arg{"fromYear"}, OptionalU16Arg{"toYear"});

  table.add(
      "decision_detail", Runs::Task,
      [](CommandContext& context, std::string id) -> Result<DecisionDetail> {
        // The id becomes part of the request path, so it is checked here, before the call.
        auto path = decision_detail_path(id);
        if (!path) return path.error();
        auto answer = cloud_api_call(context.state.cloud, *context.state.credentials, "GET", *path,
                                     {}, std::nullopt, kMaxDecisionDetailBytes);
        if (!answer) return answer.error();
        // The requested id is passed along with the answer to build the detail.
        return decision_detail_from_answer(id, *answer);
      },
      TextArg{"id"});

  table.add(
      "calendar_events", Runs::Task,
      [](CommandContext& context, std::string start, std::string end) -> Result<Json> {
        const std::vector<QueryPair> query = {{"start", std::move(start)}, {"end", std::move(end)}};
        auto answer =
            cloud_api_call(context.state.cloud, *context.state.credentials, "GET",
                           kCalendarEventsPath, query, std::nullopt, kMaxCalendarListBytes);
        if (!answer) return answer.error();
        // Changes the answer in place, so it must run before the return.
        normalize_event_list(*answer);
        return answer;
      },
      TextArg{"start"}, TextArg{"end"});

  // The id picks both method and path: with id 7 the event is sent by PUT to the path of event 7,
  // without an id by POST to the collection path.
  table.add(
      "calendar_save", Runs::Task,
      [](CommandContext& context, std::optional<std::int64_t> id, Json event) -> Result<Json> {
        // The event goes exactly as the page sent it, null included.
        auto answer =
            id ? cloud_api_call(context.state.cloud, *context.state.credentials, "PUT",
                                calendar_event_path(*id), {}, std::move(event),
                                kMaxCalendarEventBytes)
               : cloud_api_call(context.state.cloud, *context.state.credentials, "POST",
                                kCalendarEventsPath, {}, std::move(event), kMaxCalendarEventBytes);
        if (!answer) return answer.error();
        // A single event comes back here, hence not the list form used by calendar_events.
        normalize_event_dates(*answer);
        return answer;
      },
      OptionalI64Arg{"id"}, JsonArg{"event"});

  table.add(
      "calendar_delete", Runs::Task,
      [](CommandContext& context, std::int64_t id) -> Result<void> {
        auto answer =
            cloud_api_call(context.state.cloud, *context.state.credentials, "DELETE",
                           calendar_event_path(id), {}, std::nullopt, kMaxCalendarEventBytes);
        // Only success or failure matters; the content of the answer is dropped.
        if (!answer) return answer.error();
        return ok();
      },
      I64Arg{"id"});
}

}  // namespace mirvak
