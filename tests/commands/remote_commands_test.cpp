/*
 * Dispatches the court-decision and calendar commands by name, as a page would, and checks both
 * ends: the JSON or error text that comes back, and the HTTP request that reached a fake cloud. A
 * test scripts an answer for a method and path, makes the call through the fixture's helpers, then
 * reads the recorded requests. The fixture is built anew for each test, so every test starts
 * signed in and without scripted answers. Tests of the signed-out state delete the token first.
 * Results are compared as exact text, so key order and spacing count.
 */
#include "commands/remote_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "account/calendar_events.h"
#include "account/court_decisions.h"
#include "account/session_token.h"
#include "base/client_error_text.h"
#include "support/command_harness.h"
#include "support/dispatch_call.h"
#include "support/fake_cloud.h"
#include "support/recording_responder.h"
#include "support/test_token_store.h"

namespace mirvak {
namespace {

using testing::CloudAnswer;
using testing::RecordingResponder;

// All five commands must refuse with this same text when no session token is stored.
constexpr const char* kSignedOut =
    "Giriş tamamlanamadı: bu özellik için Mirvak hesabıyla giriş yapın";
// Shared by the listing GET and the creating POST, so a scripted answer or recorded request is
// told apart by its method. A single event adds a slash and its id.
constexpr const char* kEventsPath = "/api/Calendar/events";

// The court-decision and calendar commands against a fake cloud, signed in with token "t-1".
class RemoteCommands : public testing::CommandHarness {
 protected:
  // Runs after cloud_ and tokens_ are built, so their addresses and URLs are ready.
  // state_.credentials points into tokens_ rather than owning a store, so a test changes the
  // sign-in state through that same store.
  RemoteCommands() {
    register_remote_commands(table_);
    state_.credentials = &tokens_.store;
    state_.cloud.urls = cloud_.urls();
    tokens_.put("t-1");
  }

  // Blocks until the command has answered, which lets a test look at the recorded requests and the
  // token straight afterwards.
  RecordingResponder::Answer call(const std::string& name, const Json& arguments) {
    return testing::dispatch_and_wait(dispatcher_, name, arguments);
  }

  // The answer of a call that must succeed, as JSON text.
  std::string resolved(const std::string& name, const Json& arguments) {
    // A wrong outcome is reported with EXPECT because gtest's ASSERT macros can't be used in a
    // function that returns a value. The test goes on with whatever text came back.
    const auto answer = call(name, arguments);
    EXPECT_TRUE(answer.resolved) << name << " " << arguments.dump() << " -> " << answer.json;
    return answer.json;
  }

  // The message of a call that must fail.
  std::string refusal(const std::string& name, const Json& arguments) {
    const auto answer = call(name, arguments);
    EXPECT_FALSE(answer.resolved) << name << " " << arguments.dump() << " -> " << answer.json;
    // A failure arrives as a JSON string, quotes included; parsing it gives the plain message to
    // compare. A call that wrongly succeeded may hold an object, on which get would throw, so it
    // yields an empty string instead.
    return answer.resolved ? "" : Json::parse(answer.json).get<std::string>();
  }

  testing::FakeCloud cloud_;
  testing::TestTokenStore tokens_;
};

// Covers the way out and the way back: the query loses its outer spaces, fromYear 2015 becomes the
// first day of that year, and a null toYear adds no end date to the body.
TEST_F(RemoteCommands, SearchPostsTheTrimmedQueryAndPassesTheAnswerOnUnchanged) {
  // Keys out of alphabetical order: the cloud's order must reach the page.
  const char* answer = R"({"results":[{"id":"k1","ozet":"Kira"}],"zaman":3,"adet":1})";
  cloud_.answer("POST", "/api/AI/court-decisions/search",
                CloudAnswer::text(200, answer, "application/json"));

  EXPECT_EQ(resolved("decisions_search",
                     {{"query", "  kira tespiti "}, {"fromYear", 2015}, {"toYear", nullptr}}),
            answer);
  const auto requests = cloud_.requests_to("POST", "/api/AI/court-decisions/search");
  ASSERT_EQ(requests.size(), 1u);
  // The size and aramaTipi fields come from the command, as the caller passes neither.
  EXPECT_EQ(requests[0].body, R"({"soru":"kira tespiti","size":20,"aramaTipi":"karar_arama",)"
                              R"("kararTarihiBaslangic":"2015-01-01"})");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer t-1");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
}

// Shows how the HTML becomes text: the inline b tags vanish without a gap, the border between two
// paragraphs becomes one newline, and the script goes along with its content. The citation joins
// daire, esasNo and kararTarihi; kararNo has no part in it. The id is the caller's, since the
// cloud's answer holds none.
TEST_F(RemoteCommands, DetailAnswersTheDecisionAsTextWithItsCitation) {
  cloud_.answer("GET", "/api/AI/court-decisions/9f3A-12_b/detail",
                CloudAnswer::json(200, {{"decisionDetail",
                                         {{"daire", "3. Hukuk Dairesi"},
                                          {"esasNo", "2020/1"},
                                          {"kararNo", 5},
                                          {"kararTarihi", "01.02.2021"},
                                          {"html",
                                           "<p>Davanın <b>reddine</b>,</p><p>karar "
                                           "verildi.</p><script>x()</script>"}}}}));

  EXPECT_EQ(resolved("decision_detail", {{"id", "9f3A-12_b"}}),
            R"({"id":"9f3A-12_b","citation":"3. Hukuk Dairesi · 2020/1 · 01.02.2021",)"
            R"("text":"Davanın reddine,\nkarar verildi."})");
}

// The signed-out round is what proves the order: if the token were looked up first, these calls
// would fail with kSignedOut instead of the argument's own message.
TEST_F(RemoteCommands, OwnChecksComeBeforeTheTokenAndNothingIsSent) {
  ASSERT_NO_FATAL_FAILURE(tokens_.put("t-1"));
  // Length is counted after trimming: "  ab  " has six characters as sent but two that count, and
  // the tab and newline leave none. A valid fromYear doesn't rescue a blank query.
  const std::pair<Json, const char*> cases[] = {
      {{{"query", "  ab  "}}, "arama en az 3 karakter olmalı"},
      {{{"query", "\t\n"}, {"fromYear", 2020}}, "arama en az 3 karakter olmalı"},
  };
  // Signed in has to come first, because the second round deletes the token and nothing puts it
  // back.
  for (bool signed_in : {true, false}) {
    SCOPED_TRACE(signed_in ? "signed in" : "signed out");
    if (!signed_in) {
      ASSERT_TRUE(delete_session_token(tokens_.store, tokens_.lock).has_value());
    }
    for (const auto& [arguments, message] : cases) {
      EXPECT_EQ(refusal("decisions_search", arguments), message);
    }
    // The id becomes a segment of the URL path, so a slash or dots could lead to another address.
    // A space and a non-ASCII letter are refused too, while letters, digits, hyphen and underscore
    // pass, as in "9f3A-12_b".
    for (const char* id : {"12/34", "a b", "ç1", "../x"}) {
      SCOPED_TRACE(id);
      EXPECT_EQ(refusal("decision_detail", {{"id", id}}), "geçersiz karar kimliği");
    }
  }
  EXPECT_TRUE(cloud_.requests().empty());
}

TEST_F(RemoteCommands, EveryCommandNeedsTheSessionTokenAndSendsNothingWithout) {
  ASSERT_TRUE(delete_session_token(tokens_.store, tokens_.lock).has_value());
  // The arguments are well formed, so the missing token is the one reason left for a refusal.
  const std::pair<const char*, Json> calls[] = {
      {"decisions_search", {{"query", "kira tespiti"}}},
      {"decision_detail", {{"id", "k1"}}},
      {"calendar_events", {{"start", "2025-03-01T00:00:00Z"}, {"end", "2025-04-01T00:00:00Z"}}},
      {"calendar_save", {{"id", nullptr}, {"event", {{"title", "Duruşma"}}}}},
      {"calendar_delete", {{"id", 3}}},
  };
  for (const auto& [name, arguments] : calls) {
    SCOPED_TRACE(name);
    EXPECT_EQ(refusal(name, arguments), kSignedOut);
  }
  EXPECT_TRUE(cloud_.requests().empty());
}

TEST_F(RemoteCommands, CloudFailuresReachThePageAsTheCallReportsThem) {
  cloud_.answer("GET", "/api/AI/court-decisions/k1/detail",
                CloudAnswer::json(500, {{"message", "karar servisi kapalı"}}));
  // The 401 has to be used last: it clears the stored token, and the decision call needs that
  // token to get as far as its 500.
  cloud_.answer("DELETE", "/api/Calendar/events/3", CloudAnswer::empty(401));
  EXPECT_EQ(refusal("decision_detail", {{"id", "k1"}}),
            "Bulut işlemi tamamlanamadı: karar servisi kapalı");
  EXPECT_EQ(refusal("calendar_delete", {{"id", 3}}), "Oturumun süresi doldu. Yeniden giriş yapın.");
  // An expired session signs the user out locally as well, so the next call would be refused
  // before sending.
  EXPECT_EQ(tokens_.stored(), "<none>");
}

// A time without a zone gets a Z on its way to the page, while -05:00 and +03:00 stay as they are,
// and a null date stays null.
TEST_F(RemoteCommands, EventsAskForTheSpanAndReadZoneLessTimesAsUtc) {
  cloud_.answer("GET", kEventsPath, CloudAnswer::json(200, Json::parse(R"([
                  {"id":1,"startDate":"2025-03-01T09:00:00","endDate":"2025-03-01T10:00:00-05:00"},
                  {"id":2,"startDate":"2025-03-01T09:00:00+03:00","createdDate":null}])")));
  EXPECT_EQ(resolved("calendar_events",
                     {{"start", "2025-03-01 00:00&x"}, {"end", "2025-04-01T00:00:00.000Z"}}),
            R"([{"id":1,"startDate":"2025-03-01T09:00:00Z","endDate":"2025-03-01T10:00:00-05:00"},)"
            R"({"id":2,"startDate":"2025-03-01T09:00:00+03:00","createdDate":null}])");
  const auto requests = cloud_.requests_to("GET", kEventsPath);
  ASSERT_EQ(requests.size(), 1u);
  // The span is passed on as free text, not checked as a date. Encoding turns the space into a
  // plus and the ampersand into %26, so "&x" stays inside start and can't open a parameter of its
  // own.
  EXPECT_EQ(requests[0].target,
            "/api/Calendar/events?start=2025-03-01+00%3A00%26x&end=2025-04-01T00%3A00%3A00.000Z");

  // A list wrapped in an object goes to the page untouched.
  const char* wrapped = R"({"items":[{"startDate":"2025-03-01T09:00:00"}]})";
  cloud_.answer("GET", kEventsPath, CloudAnswer::text(200, wrapped, "application/json"));
  EXPECT_EQ(resolved("calendar_events", {{"start", "a"}, {"end", "b"}}), wrapped);
}

// The id picks the request: null creates with POST on the list path, an integer updates with PUT
// on its own path. A negative id counts as an existing event, not as none.
TEST_F(RemoteCommands, SavePostsANewEventAndPutsAnExistingOneByItsId) {
  struct Case {
    const char* label;
    Json id;
    const char* method;
    const char* path;
  };
  const Case cases[] = {
      {"no id", nullptr, "POST", kEventsPath},
      {"positive id", 42, "PUT", "/api/Calendar/events/42"},
      {"negative id", -7, "PUT", "/api/Calendar/events/-7"},
  };
  const Json event = Json::parse(
      R"({"title":"Duruşma","startDate":"2025-03-01T09:00:00","allDay":false,"reminders":[15]})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The answer's startDate has no zone, so the expected result shows the Z added to a single
    // event just as in the list.
    cloud_.answer(c.method, c.path,
                  CloudAnswer::json(200, {{"id", 42}, {"startDate", "2025-03-01T09:00:00"}}));
    EXPECT_EQ(resolved("calendar_save", {{"id", c.id}, {"event", event}}),
              R"({"id":42,"startDate":"2025-03-01T09:00:00Z"})");
    const auto requests = cloud_.requests_to(c.method, c.path);
    ASSERT_EQ(requests.size(), 1u);
    // The event goes as the page sent it: its zone-less time is not touched on the way out.
    EXPECT_EQ(requests[0].body, event.dump());
    cloud_.forget(c.method, c.path);
  }

  // Absent id counts as none; an answer that is no event goes back as it came.
  cloud_.answer(
      "POST", kEventsPath,
      CloudAnswer::text(200, R"([{"startDate":"2025-03-01T09:00:00"}])", "application/json"));
  EXPECT_EQ(resolved("calendar_save", {{"event", event}}),
            R"([{"startDate":"2025-03-01T09:00:00"}])");
  cloud_.answer("POST", kEventsPath, CloudAnswer::text(200, "kaydedildi"));
  // A 200 whose body isn't JSON still counts as a successful save and gives null. A null event is
  // accepted and sent on, whereas leaving the event key out is refused.
  EXPECT_EQ(resolved("calendar_save", {{"event", nullptr}}), "null");
  // The save before this one posted to the same path, so the newest record is the one to read.
  EXPECT_EQ(cloud_.requests_to("POST", kEventsPath).back().body, "null");
}

// Uses the lowest 64-bit integer to show that the id reaches the path with its sign and all its
// digits. The cloud's body is dropped in favour of null.
TEST_F(RemoteCommands, DeleteAnswersNullWhateverTheCloudSays) {
  cloud_.answer("DELETE", "/api/Calendar/events/-9223372036854775808",
                CloudAnswer::json(200, {{"deleted", true}}));
  EXPECT_EQ(resolved("calendar_delete", {{"id", INT64_MIN}}), "null");
  EXPECT_EQ(cloud_.requests_to("DELETE", "/api/Calendar/events/-9223372036854775808").size(), 1u);
}

TEST_F(RemoteCommands, ACalendarWriteRedirectedIntoAGetFailsAndNothingIsTakenForItsAnswer) {
  // A 303 of the calendar POST became a GET of the event list, which calendar_save answered as
  // the saved event: no event was made.
  cloud_.answer("GET", kEventsPath, CloudAnswer::json(200, Json::array({{{"id", 1}}})));
  // These two GET answers are bait: a write that was followed as a GET would find a believable
  // event and appear to succeed.
  cloud_.answer("GET", "/api/Calendar/events/5", CloudAnswer::json(200, {{"id", 5}}));
  struct Case {
    const char* name;
    Json arguments;
    const char* method;
    std::string path;
  };
  const Case cases[] = {
      {"calendar_save", {{"id", nullptr}, {"event", {{"title", "Duruşma"}}}}, "POST", kEventsPath},
      {"calendar_save",
       {{"id", 5}, {"event", {{"title", "Duruşma"}}}},
       "PUT",
       "/api/Calendar/events/5"},
      {"calendar_delete", {{"id", 5}}, "DELETE", "/api/Calendar/events/5"},
  };
  // Built with the same function that words errors for the page, so the test pins the kind of
  // failure and not a copy of its wording.
  const std::string redirected = app_error_message(
      AppError::network("error following redirect for url (" + cloud_.base_url() + ")"));
  for (const auto& c : cases) {
    for (const int status : {301, 302, 303}) {
      SCOPED_TRACE(std::string(c.name) + " " + c.method + " " + std::to_string(status));
      cloud_.answer(c.method, c.path, CloudAnswer::redirect(status, cloud_.base_url() + c.path));
      EXPECT_EQ(refusal(c.name, c.arguments), redirected);
    }
  }
  EXPECT_TRUE(cloud_.requests_to("GET", kEventsPath).empty());
  EXPECT_TRUE(cloud_.requests_to("GET", "/api/Calendar/events/5").empty());
  // A refused redirect is a network failure, not an expired session, so the token stays, unlike
  // after a 401.
  EXPECT_EQ(tokens_.stored(), "t-1");

  // A 307 keeps the method and the event: the save is made where it points.
  cloud_.answer("POST", kEventsPath,
                CloudAnswer::redirect(307, cloud_.base_url() + "/api/Calendar/yeni"));
  // Scripted for POST, so the save succeeds if the redirected request keeps its method; the body
  // is checked below.
  cloud_.answer("POST", "/api/Calendar/yeni", CloudAnswer::json(200, {{"id", 8}}));
  EXPECT_EQ(resolved("calendar_save", {{"id", nullptr}, {"event", {{"title", "Duruşma"}}}}),
            R"({"id":8})");
  EXPECT_EQ(cloud_.requests_to("POST", "/api/Calendar/yeni").at(0).body, R"({"title":"Duruşma"})");
}

TEST_F(RemoteCommands, EachCommandRefusesAnAnswerPastItsByteBoundInTurkish) {
  // One 60 MiB string passed the bound on the count of values, and the page waited seconds
  // with a gigabyte taken.
  struct Case {
    const char* name;
    Json arguments;
    const char* method;
    const char* path;
    // The largest answer, in bytes, that the command still takes. Saving and deleting share one
    // bound.
    std::size_t bound;
  };
  const Case cases[] = {
      {"decisions_search",
       {{"query", "kira tespiti"}},
       "POST",
       "/api/AI/court-decisions/search",
       kMaxDecisionSearchBytes},
      {"decision_detail",
       {{"id", "k1"}},
       "GET",
       "/api/AI/court-decisions/k1/detail",
       kMaxDecisionDetailBytes},
      {"calendar_events",
       {{"start", "a"}, {"end", "b"}},
       "GET",
       kEventsPath,
       kMaxCalendarListBytes},
      {"calendar_save",
       {{"id", nullptr}, {"event", Json::object()}},
       "POST",
       kEventsPath,
       kMaxCalendarEventBytes},
      {"calendar_delete", {{"id", 3}}, "DELETE", "/api/Calendar/events/3", kMaxCalendarEventBytes},
  };
  const std::string too_large =
      app_error_message(AppError::network(std::string(kAnswerTooLargeText)));
  // The message is shown to the user, so it must not carry the address of the request.
  EXPECT_EQ(too_large.find("http"), std::string::npos);
  // A decision whose text fills the answer: exactly `size` bytes.
  auto decision = [](std::size_t size) {
    const std::string head = R"({"decisionDetail":{"html":"<p>)";
    const std::string tail = R"(</p>"}})";
    // The wrapper takes 30 bytes before the text and 7 after, so a size of 100 gives 63 letters. A
    // size below 37 would wrap around in the unsigned subtraction and ask for an enormous string.
    return head + std::string(size - head.size() - tail.size(), 'a') + tail;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each command gets the same decision-shaped body, since its length is what matters here. One
    // byte over the bound is refused and exactly the bound is taken, which pins the limit as
    // inclusive.
    cloud_.answer(c.method, c.path, CloudAnswer::text(200, decision(c.bound + 1)));
    EXPECT_EQ(refusal(c.name, c.arguments), too_large);
    cloud_.answer(c.method, c.path, CloudAnswer::text(200, decision(c.bound)));
    EXPECT_TRUE(call(c.name, c.arguments).resolved) << "an answer at the bound is taken";
    cloud_.forget(c.method, c.path);
  }
  EXPECT_EQ(tokens_.stored(), "t-1");
}

TEST_F(RemoteCommands, ArgumentsOfTheWrongShapeAreRefusedBeforeAnyRequest) {
  // Mixes missing keys, wrong types and numbers out of range. A year must be a whole number, not
  // text or 2015.5, and 9223372036854775808 is one more than a signed 64-bit id can hold. A null
  // id is refused for calendar_delete, although calendar_save takes it to mean a new event.
  const std::pair<const char*, Json> calls[] = {
      {"decisions_search", {{"fromYear", 2015}}},
      {"decisions_search", {{"query", 5}}},
      {"decisions_search", {{"query", "kira tespiti"}, {"fromYear", 70000}}},
      {"decisions_search", {{"query", "kira tespiti"}, {"toYear", -1}}},
      {"decisions_search", {{"query", "kira tespiti"}, {"fromYear", 2015.5}}},
      {"decisions_search", {{"query", "kira tespiti"}, {"fromYear", "2015"}}},
      {"decision_detail", Json::object()},
      {"calendar_events", {{"start", "a"}}},
      {"calendar_events", {{"start", "a"}, {"end", 1}}},
      {"calendar_save", {{"id", nullptr}}},
      {"calendar_save", {{"id", 1.5}, {"event", Json::object()}}},
      {"calendar_save", {{"id", "42"}, {"event", Json::object()}}},
      {"calendar_save", {{"id", 9223372036854775808ull}, {"event", Json::object()}}},
      {"calendar_delete", Json::object()},
      {"calendar_delete", {{"id", nullptr}}},
  };
  for (const auto& [name, arguments] : calls) {
    SCOPED_TRACE(std::string(name) + " " + arguments.dump());
    EXPECT_FALSE(call(name, arguments).resolved);
  }
  // The fixture is signed in, so an argument that slipped through would have shown up here as a
  // request.
  EXPECT_TRUE(cloud_.requests().empty());
}

}  // namespace
}  // namespace mirvak
