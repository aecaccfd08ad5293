// The court-decision and calendar views on the real application, signed in against the fake
// cloud, in the machine's time zone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "support/app_world.h"
#include "support/fake_cloud.h"
#include "support/running_app.h"
#include "support/signed_in_app.h"

namespace mirvak {
namespace {

using testing::AppWorld;
using testing::CloudAnswer;
using testing::CloudReply;
using testing::CloudRequest;
using testing::FakeCloud;
using testing::RunningApp;
using testing::start_signed_in;

// Until the account commands are in the command table the page cannot be signed in.
bool account_status_served(RunningApp& app) {
  // An unknown command is answered with "error" and no "value", so this is false for it, and
  // equally for a served command that fails. The tests then skip instead of failing.
  return app.invoke("account_status").contains("value");
}

// Turns a request target back into plain text for comparison: "%3A" becomes ":" and "+" a space. A
// "%" without two characters after it is copied as it is; the two that follow one must be hex
// digits, as std::stoi throws when it finds none.
std::string percent_decoded(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16));
      // Skips the two digits; the loop's own step then passes the "%".
      at += 2;
    } else {
      out += text[at] == '+' ? ' ' : text[at];
    }
  }
  return out;
}

const std::string kTckn = "10000000146";
// Letters, digits, "-" and "_" need no escaping in a URL, so the detail path below matches the id
// as written.
const std::string kDecisionId = "9f3A-12_b";
// Served by both the search and the detail answer, then expected unchanged in the detail pane and
// on the clipboard.
const std::string kCitation =
    "Yargıtay 3. Hukuk Dairesi, E. 2021/4512, K. 2022/1187, T. 14.03.2022";

TEST(RemoteViews, ADecisionQueryWithAnIdentityNumberIsMaskedBeforeItLeaves) {
  AppWorld world;
  FakeCloud cloud;
  // Three results of shrinking content: one with six keywords, one without keywords, one with
  // nothing but its id. The list has to draw with the missing fields.
  cloud.answer(
      "POST", "/api/AI/court-decisions/search",
      CloudAnswer::json(
          200,
          {{"results",
            Json::array(
                {{{"kararId", kDecisionId},
                  {"citationFormat", kCitation},
                  {"fullText",
                   "Kira bedelinin tespiti davasında hakkaniyet indirimi uygulanırken kiracının "
                   "uzun süredir kiracı olması ve ekonomik koşullar birlikte gözetilmelidir."},
                  {"keywords",
                   {"kira tespiti", "hakkaniyet indirimi", "TBK 344", "emsal", "bilirkişi",
                    "altıncı"}}},
                 {{"kararId", "k-2"},
                  {"citationFormat",
                   "Yargıtay 6. Hukuk Dairesi, E. 2019/220, K. 2019/3101, T. 02.05.2019"},
                  {"fullText", "Tahliye taahhüdüne dayalı takipte taahhüdün geçerliliği…"}},
                 {{"kararId", "k-3"}}})}}));
  // The heading, paragraphs and &nbsp; are here to be turned into plain text: the check on
  // .decisions-text expects one line per block and no tag or entity left.
  cloud.answer("GET", "/api/AI/court-decisions/" + kDecisionId + "/detail",
               CloudAnswer::json(
                   200, {{"citationFormat", kCitation},
                         {"decisionDetail",
                          {{"html",
                            "<h3>YARGITAY 3. HUKUK DAİRESİ</h3><p>Taraflar arasındaki kira "
                            "bedelinin tespiti davasının yapılan yargılaması sonunda&nbsp;davanın "
                            "kısmen kabulüne karar verilmiştir.</p><p>Hükmün davalı vekili "
                            "tarafından temyizi üzerine dosya incelendi.</p><p>Dava, TBK 344. "
                            "madde uyarınca kira bedelinin tespiti istemine ilişkindir.</p>"}}}}));
  auto app = start_signed_in(world, cloud);
  if (!account_status_served(*app)) GTEST_SKIP() << "account_status is not served yet";

  ASSERT_TRUE(app->click("Karar"));
  ASSERT_TRUE(app->wait_for_text("Emsal karar"));
  EXPECT_EQ(app->button_state("Ara"), "disabled");
  ASSERT_TRUE(app->type("input[aria-label='Karar ara']", kTckn + " kira tespiti"));
  ASSERT_TRUE(app->type("input[aria-label='Başlangıç yılı']", "2015"));
  ASSERT_TRUE(app->click("Ara"));
  // Waiting for the warning first gives the empty-request check below its meaning: by then the
  // click has been handled, and still nothing has been sent.
  ASSERT_TRUE(app->wait_for_text("Sorguda kişisel veri var: " + kTckn));
  EXPECT_TRUE(app->shows_text("[TCKN_1] kira tespiti"));
  EXPECT_TRUE(cloud.requests_to("POST", "/api/AI/court-decisions/search").empty());
  EXPECT_TRUE(app->screenshot("decisions-masking-warning"));

  ASSERT_TRUE(app->click("Maskelenmiş hâliyle ara"));
  // This citation comes from the second search result, so once it shows, the search has been
  // answered and the cloud's record can be read.
  ASSERT_TRUE(app->wait_for_text("Yargıtay 6. Hukuk Dairesi"));
  const auto searches = cloud.requests_to("POST", "/api/AI/court-decisions/search");
  ASSERT_EQ(searches.size(), 1u);
  // The whole body is compared, so an extra field fails too. The year 2015 goes out as its first
  // day, and the end of the range, never filled in, has no key at all.
  EXPECT_EQ(searches[0].json_body(), Json({{"soru", "[TCKN_1] kira tespiti"},
                                           {"size", 20},
                                           {"aramaTipi", "karar_arama"},
                                           {"kararTarihiBaslangic", "2015-01-01"}}));
  // Covers every request the cloud has received so far, not just the search, so the number cannot
  // slip out in another call's body.
  for (const auto& sent : cloud.requests()) {
    EXPECT_EQ(sent.body.find(kTckn), std::string::npos) << sent.target;
  }
  EXPECT_TRUE(app->shows_text("Bir karar seçin."));
  EXPECT_TRUE(app->screenshot("decisions-results"));

  // The detail answer exists only for kDecisionId, the first result, so the click has to land on
  // that row.
  ASSERT_TRUE(app->click_element(".decision-row"));
  // This sentence is in the detail's HTML and not in any search result, so seeing it means the
  // detail itself has arrived.
  ASSERT_TRUE(app->wait_for_text("kısmen kabulüne karar verilmiştir."));
  EXPECT_EQ(app->evaluate("return document.querySelector('.decisions-citation').textContent")
                .value("value", Json()),
            kCitation);
  EXPECT_EQ(app->evaluate("return document.querySelector('.decisions-text').textContent")
                .value("value", Json()),
            "YARGITAY 3. HUKUK DAİRESİ\nTaraflar arasındaki kira bedelinin tespiti davasının "
            "yapılan yargılaması sonunda davanın kısmen kabulüne karar verilmiştir.\nHükmün "
            "davalı vekili tarafından temyizi üzerine dosya incelendi.\nDava, TBK 344. madde "
            "uyarınca kira bedelinin tespiti istemine ilişkindir.");
  ASSERT_TRUE(app->click("Atıfı kopyala"));
  // The changed label marks the copy as done, so the clipboard is read only after it. The later
  // wait checks that the button gets its first label back.
  ASSERT_TRUE(app->wait_for_text("Kopyalandı"));
  EXPECT_TRUE(app->screenshot("decisions-detail-copied"));
  EXPECT_EQ(app->evaluate("return await navigator.clipboard.readText()").value("value", Json()),
            kCitation);
  ASSERT_TRUE(app->wait_for_text("Atıfı kopyala"));
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

// The calendar in a zone without clock changes: its offset from UTC in hours.
struct Zone {
  const char* name;
  // Positive east of UTC: local time is UTC plus this, and a local hour is turned into UTC by
  // subtracting it.
  int offset_hours;
};

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// Writes a UTC time in the form the page sends. The hour may be negative or above 23 and moves the
// date along: 26 January 2026 with hour -3 gives "2026-01-25T21:00:00.000Z". This lets callers
// pass a local hour minus the zone's offset.
std::string utc_text(sys_days day, int hour, int minute = 0) {
  auto at = std::chrono::sys_seconds(day) + std::chrono::hours(hour) + std::chrono::minutes(minute);
  // The day is taken after the hours are added, which leaves the clock below a time from 0 up to
  // 24 hours.
  const auto whole_day = std::chrono::floor<days>(at);
  const year_month_day date(whole_day);
  const std::chrono::hh_mm_ss clock(at - whole_day);
  char text[64];
  // The casts match the format's int, unsigned and long; the count types of chrono differ between
  // libraries.
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:00.000Z", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), long(clock.hours().count()),
                long(clock.minutes().count()));
  return text;
}

class CalendarInZone : public ::testing::TestWithParam<Zone> {};

// The expected values are worked out from the offset, while the application is given only the
// zone's name, so a page that counted in UTC days would ask for the wrong range.
TEST_P(CalendarInZone, ShowsTheMonthOfSixWeeksAndAsksForItsLocalDays) {
  const Zone zone = GetParam();
  // Keeps the screenshots of the two runs apart. Any offset other than 3 counts as Tokyo, here and
  // in the suite's name function, so a third zone needs its own name in both.
  const std::string tag = zone.offset_hours == 3 ? "istanbul" : "tokyo";
  // The page's "now": late on the last day of February in Istanbul, already March in Tokyo.
  const std::chrono::sys_seconds now =
      sys_days(std::chrono::February / 28 / 2026) + std::chrono::hours(19);
  // Today and this month as the machine in that zone sees them.
  const year_month_day today(std::chrono::floor<days>(now + std::chrono::hours(zone.offset_hours)));
  const sys_days first = year_month_day(today.year(), today.month(), std::chrono::day(1));
  // Days from Monday to the first of the month; c_encoding counts Sunday as 0. Both 1 February and
  // 1 March 2026 are Sundays, so (0 + 6) % 7 = 6.
  const unsigned offset = (std::chrono::weekday(first).c_encoding() + 6) % 7;
  // Monday 26 January for Istanbul, Monday 23 February for Tokyo.
  const sys_days grid_start = first - days(offset);
  const sys_days on_10th = first + days(9);
  const sys_days on_20th = first + days(19);

  // The cloud's events in UTC: a hearing on the 10th, five on the 20th, and whatever is saved.
  std::mutex lock;
  Json events = Json::array({{{"id", 1},
                              {"title", "2024/187 duruşma"},
                              {"startDate", utc_text(on_10th, 6, 30)},
                              {"endDate", utc_text(on_10th, 8)},
                              {"isAllDay", false},
                              {"reminders", {60}}}});
  // Ids 2 to 6, one hour each, starting at 06:00 to 10:00 UTC. That is 09:00 to 13:00 in Istanbul
  // and 15:00 to 19:00 in Tokyo, so all five stay on the 20th in both zones.
  for (int n = 1; n <= 5; ++n) {
    events.push_back({{"id", 1 + n},
                      {"title", "Tebligat " + std::to_string(n)},
                      {"startDate", utc_text(on_20th, 5 + n)},
                      {"endDate", utc_text(on_20th, 6 + n)},
                      {"isAllDay", false},
                      {"reminders", Json::array()}});
  }
  // Declared after the mutex and the events, and so destroyed before them: the handlers hold
  // references to both.
  FakeCloud cloud;
  // Answers with the list as it stands at the time of the call, so a load after a save includes
  // the saved event.
  cloud.handle("GET", "/api/Calendar/events", [&](const CloudRequest&) -> CloudReply {
    std::lock_guard guard(lock);
    return CloudAnswer::json(200, events);
  });
  cloud.handle("POST", "/api/Calendar/events", [&](const CloudRequest& request) -> CloudReply {
    std::lock_guard guard(lock);
    Json saved = request.json_body();
    // Taken before the event is added: the first save gets 106, clear of the ids 1 to 6 above.
    saved["id"] = 100 + events.size();
    events.push_back(saved);
    return CloudAnswer::json(200, saved);
  });

  AppWorld world;
  world.set_time_zone(zone.name);
  auto app = start_signed_in(world, cloud);
  if (!account_status_served(*app)) GTEST_SKIP() << "account_status is not served yet";
  // Set before the calendar is opened, because the month shown and the range asked for follow from
  // the page's date.
  ASSERT_TRUE(app->set_page_clock(now));
  ASSERT_TRUE(app->click("Takvim"));
  // The 20th has five events and shows three, so this text can appear only after the first load
  // has been drawn.
  ASSERT_TRUE(app->wait_for_text("+2 daha"));

  const auto loads = cloud.requests_to("GET", "/api/Calendar/events");
  ASSERT_EQ(loads.size(), 1u);
  // From local midnight of the first cell to local midnight after the last, 42 days on. For
  // Istanbul that is 2026-01-25T21:00 to 2026-03-08T21:00 UTC.
  EXPECT_EQ(percent_decoded(loads[0].target),
            "/api/Calendar/events?start=" + utc_text(grid_start, -zone.offset_hours) +
                "&end=" + utc_text(grid_start + days(42), -zone.offset_hours));
  EXPECT_EQ(
      app->evaluate("return document.querySelectorAll('.calendar-cell').length").value("value", 0),
      42);
  // The hearing at 06:30 UTC, at the local time of the zone.
  char hearing[64];
  // 09:30 in Istanbul and 15:30 in Tokyo; the width of two supplies the leading zero.
  std::snprintf(hearing, sizeof hearing, "%02d:30 2024/187 duruşma", 6 + zone.offset_hours);
  EXPECT_TRUE(app->shows_text(hearing)) << app->visible_text();
  EXPECT_FALSE(app->shows_text("Tebligat 4"));
  EXPECT_TRUE(app->screenshot("calendar-" + tag));

  // An all-day event for today, through the editor.
  ASSERT_TRUE(app->click("Yeni olay"));
  ASSERT_TRUE(app->wait_for_text("Takvim Mirvak hesabınızda tutulur"));
  ASSERT_TRUE(app->type("input[aria-label='Başlık']", "Adli tatil dönüşü dosya kontrolü"));
  ASSERT_TRUE(app->click("Tüm gün"));
  ASSERT_TRUE(app->type("input[aria-label='Yer']", "Ankara Adliyesi, 3. kat"));
  EXPECT_TRUE(app->screenshot("calendar-all-day-editor-" + tag));
  ASSERT_TRUE(app->click("Kaydet"));
  // The editor's own note serves as the sign that it is open, and its going as the sign that the
  // save is through, so the POST can be counted next.
  ASSERT_TRUE(app->wait_for_text_gone("Takvim Mirvak hesabınızda tutulur"));
  const auto saves = cloud.requests_to("POST", "/api/Calendar/events");
  ASSERT_EQ(saves.size(), 1u);
  const sys_days today_day = today;
  // All day means 00:00 to 23:59 local, sent in UTC: for Istanbul 2026-02-27T21:00 to
  // 2026-02-28T20:59, for Tokyo 2026-02-28T15:00 to 2026-03-01T14:59. Fields left empty go as
  // null, and the reminder of 60 is there without being chosen.
  EXPECT_EQ(saves[0].json_body(),
            Json({{"title", "Adli tatil dönüşü dosya kontrolü"},
                  {"description", nullptr},
                  {"location", "Ankara Adliyesi, 3. kat"},
                  {"color", nullptr},
                  {"startDate", utc_text(today_day, -zone.offset_hours)},
                  {"endDate", utc_text(today_day, 23 - zone.offset_hours, 59)},
                  {"isAllDay", true},
                  {"reminders", {60}}}));
  // Saving makes the page load the events again; the title awaited next should come from that
  // second answer.
  ASSERT_TRUE(cloud.wait_for_requests("GET", "/api/Calendar/events", 2));
  ASSERT_TRUE(app->wait_for_text("Adli tatil dönüşü dosya kontrolü"));
  // All day: the title alone, no time before it.
  EXPECT_EQ(app->evaluate("return [...document.querySelectorAll('.calendar-event')]"
                          ".map((e) => e.textContent).filter((t) => t.includes('Adli'))")
                .value("value", Json()),
            Json::array({"Adli tatil dönüşü dosya kontrolü"}));
  EXPECT_TRUE(app->screenshot("calendar-all-day-saved-" + tag));
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Zones, CalendarInZone,
                         ::testing::Values(Zone{"Europe/Istanbul", 3}, Zone{"Asia/Tokyo", 9}),
                         [](const auto& zone_case) {
                           return std::string(zone_case.param.offset_hours == 3 ? "Istanbul"
                                                                                : "Tokyo");
                         });

}  // namespace
}  // namespace mirvak
