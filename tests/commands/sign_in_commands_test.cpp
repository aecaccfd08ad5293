/*
 * Runs the sign-in, account and web page commands against a fake cloud and checks what the page,
 * the credential store and the cloud each see. A test calls begin for a URL, starts the wait on a
 * second thread and then visits the URL as the browser. The cloud redirects that visit to the
 * loopback listener; the wait, which serves the listener, exchanges the code, stores the token and
 * fetches the profile. Cloud handlers and tests share the recorded visits and the prepared answers
 * under one mutex.
 */
#include "commands/sign_in_commands.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "account/form_urlencoded.h"
#include "account/pkce.h"
#include "account/token_exchange.h"
#include "base/app_identity.h"
#include "base/json_depth.h"
#include "commands/account_commands.h"
#include "commands/command_table.h"
#include "net/url_parts.h"
#include "support/fake_cloud.h"
#include "support/fake_shell.h"
#include "support/raw_tcp_client.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/test_token_store.h"

namespace mirvak {
namespace {

using testing::CloudAnswer;
using testing::CloudReply;
using testing::CloudRequest;

// The sign-in page's redirect carries this code and pkce_holds expects it back at the exchange.
constexpr std::string_view kCode = "kod-123";
// The handler for /api/User accepts this token alone, so a profile in a result shows that the
// exchanged token was the one sent.
constexpr std::string_view kToken = "oturum-jetonu";

// Type 2 becomes the plan "Pro", time 2 becomes "YILLIK", and the two names give the initials
// "IŞ". A counter that is missing here comes out as used 0.
const Json kUser = {{"username", "av.ayse@example.com"},
                    {"firstName", "ilknur"},
                    {"lastName", "şen"},
                    {"activeUserSubscription",
                     {{"subscriptionType", 2},
                      {"subscriptionTime", 2},
                      {"expirationDate", "2026-03-01T00:00:00Z"}}},
                    {"courtDecisionSearchCount", 4},
                    {"petitionCount", 1}};
// A limit of -1 becomes null in the profile, while a missing limit becomes 0: the translation row
// ends with null and the petition row with 0.
const Json kLimits = {{"courtDecisionSearchLimit", 50}, {"documentTranslateLimit", -1}};

// The profile of kUser with kLimits, as the page receives it.
const std::string kProfileJson =
    R"({"name":"ilknur şen","email":"av.ayse@example.com","initials":"IŞ","plan":"Pro",)"
    R"("period":"YILLIK","renewsAt":"2026-03-01T00:00:00Z","quotas":[)"
    R"({"id":"emsal","label":"Emsal Karar Arama","used":4,"limit":50},)"
    R"({"id":"bilgi","label":"Bilgi Notu","used":0,"limit":0},)"
    R"({"id":"dilekce","label":"Dilekçe","used":1,"limit":0},)"
    R"({"id":"sozlesme","label":"Sözleşme","used":0,"limit":0},)"
    R"({"id":"arabulucu","label":"Arabuluculuk","used":0,"limit":0},)"
    R"({"id":"inceleme","label":"Döküman İnceleme","used":0,"limit":0},)"
    R"({"id":"ceviri","label":"Döküman Çeviri","used":0,"limit":null}]})";

// Answers the first pair of that name. A missing name and an empty value both give an empty
// string, so callers cannot tell them apart.
std::string query_value(const std::vector<QueryPair>& pairs, std::string_view name) {
  for (const auto& pair : pairs) {
    if (pair.name == name) return pair.value;
  }
  return {};
}

// An accepted token answer whose other key "x" holds `levels` arrays, one within the other.
std::string nested_in_answer(std::size_t levels) {
  // The object itself is one level, so the whole answer is nested levels + 1 deep: 2 gives "x":
  // [[]], which is 3 deep. With kMaxJsonNesting - 1 arrays it sits exactly at the limit.
  return R"({"success": true, "token": "t", "x": )" + std::string(levels, '[') +
         std::string(levels, ']') + "}";
}

// What a browser shows at the end of a visit.
struct Page {
  // Stays 0 when the address did not parse or no answer came, a value no HTTP status has.
  int status = 0;
  std::string body;
};

// The sign-in commands on a real credential store, against a fake cloud that plays both the web
// application (its sign-in page redirects the browser to the loopback listener) and the API (it
// checks PKCE at the token exchange). The test plays the browser.
class SignInCommandsTest : public ::testing::Test {
 public:  // the variants' browsers reach into the fixture
  // What the web application saw at its sign-in page.
  struct WebVisit {
    // Kept from the page visit so that the verifier sent at the exchange can be checked against
    // it.
    std::string challenge;
    std::string redirect_uri;
    std::string state;
  };

  SignInCommandsTest() {
    // Points the commands at the fake cloud before a test can run one; tests that need another
    // base overwrite it afterwards.
    state_.cloud.urls = cloud_.urls();
    register_sign_in_commands(table_);
    register_account_commands(table_);
    cloud_.handle("GET", "/auth/desktop", [this](const CloudRequest& request) -> CloudReply {
      // Takes the part after the question mark. Without one, find gives npos and npos + 1 wraps to
      // 0, so the whole target would be decoded.
      const auto pairs = form_urldecode(request.target.substr(request.target.find('?') + 1));
      WebVisit visit{query_value(pairs, "challenge"), query_value(pairs, "redirect_uri"),
                     query_value(pairs, "state")};
      // Held through the call of web_app_answer_ below, so an answer function must not lock mutex_
      // itself: a std::mutex cannot be locked twice by one thread.
      std::lock_guard lock(mutex_);
      visits_.push_back(visit);
      return CloudAnswer::redirect(302, visit.redirect_uri + "?" + web_app_answer_(visit));
    });
    cloud_.handle(
        "POST", "/api/auth/desktop/token", [this](const CloudRequest& request) -> CloudReply {
          // pkce_holds reads visits_ and relies on this lock. The prepared answer is copied out
          // while it is held, so a test may replace token_answer_ between exchanges.
          std::lock_guard lock(mutex_);
          if (!pkce_holds(request)) {
            // Has a message of its own, which keeps a failed check apart from a refusal that a
            // test prepares.
            return CloudAnswer::json(400, {{"success", false}, {"message", "PKCE doğrulanamadı"}});
          }
          return token_answer_;
        });
    cloud_.handle("GET", "/api/User", [](const CloudRequest& request) -> CloudReply {
      // A missing header differs from the expected text too, so it gets the same 401 as a wrong
      // token.
      if (request.header("Authorization") != "Bearer " + std::string(kToken)) {
        return CloudAnswer::empty(401);
      }
      return CloudAnswer::json(200, kUser);
    });
    // Answered without looking at the token, unlike the user request.
    cloud_.answer("GET", "/api/UserSubscription/limits", CloudAnswer::json(200, kLimits));
  }

  Result<Json> run(std::string_view name, const Json& arguments = Json::object()) {
    // A name the table does not hold becomes an ordinary error, so a misspelt command fails the
    // test's own check instead of dereferencing null.
    const Command* command = table_.find(name);
    if (command == nullptr) return AppError::other("no command " + std::string(name));
    return command->run(context_, arguments);
  }
  std::future<Result<Json>> run_async(std::string name) {
    // The policy forces a separate thread; a deferred wait would start only at get(), and the
    // visit before that would find nobody serving. The future's destructor also blocks until the
    // command ends, so a test that leaves early still waits for it.
    return std::async(std::launch::async, [this, name] { return run(name); });
  }

  // Begins an attempt and answers its URL.
  std::string begin() {
    auto begun = run("account_login_begin");
    // An ASSERT would need a function that returns void, so a failed begin is recorded here and
    // the test goes on with an empty URL.
    EXPECT_TRUE(begun) << app_error_message(begun.error());
    return begun ? (*begun)["url"].get<std::string>() : std::string();
  }

  // The loopback port named in a sign-in URL.
  static std::uint16_t loopback_port(const std::string& url) {
    const auto parts = parse_url(url);
    const auto redirect = parse_url(
        query_value(form_urldecode(parts ? parts->query.value_or("") : ""), "redirect_uri"));
    // Gives 0 when the redirect address does not parse or names no port.
    return redirect && redirect->port ? static_cast<std::uint16_t>(std::stoi(*redirect->port)) : 0;
  }

  // Plays the browser: opens `url` and follows the web application's redirect.
  static Page visit(const std::string& url) {
    const auto parts = parse_url(url);
    if (!parts) return {};
    httplib::Client browser(parts->scheme + "://" + parts->host + ":" + parts->port.value_or("80"));
    // Carries the visit from the cloud's 302 on to the loopback listener, so the page returned is
    // the listener's and not the cloud's.
    browser.set_follow_location(true);
    auto result = browser.Get(parts->path + (parts->query ? "?" + *parts->query : ""));
    // A refused or broken connection ends here as a page with status 0.
    if (!result) return {};
    return Page{result->status, result->body};
  }

  // Takes no lock itself, because the token handler calls it with mutex_ already held.
  bool pkce_holds(const CloudRequest& request) const {
    // With exceptions off, a body that is no JSON becomes a discarded value, which then fails
    // is_object.
    const Json body = Json::parse(request.body, nullptr, false);
    if (visits_.empty() || !body.is_object()) return false;
    // The latest visit counts. Repeated visits to one URL carry the same challenge and redirect
    // address, so the check holds for them as well.
    const WebVisit& visit = visits_.back();
    const auto verifier = body.value("codeVerifier", "");
    // The verifier is hashed again and must give the challenge seen earlier at the sign-in page,
    // which ties the exchange to the attempt that sent the browser there.
    return body.value("code", "") == kCode && body.value("redirectUri", "") == visit.redirect_uri &&
           pkce_challenge(verifier) == visit.challenge;
  }

  void web_app_answers(std::function<std::string(const WebVisit&)> answer) {
    // Guards the swap against a sign-in page request being answered at the same moment.
    std::lock_guard lock(mutex_);
    web_app_answer_ = std::move(answer);
  }

  testing::FakeCloud cloud_;
  testing::TestTokenStore tokens_;
  testing::TempDir temp_;
  testing::TestClock clock_;
  // Initialised from temp_, clock_ and tokens_, so it has to stay declared below them; context_ in
  // turn needs handle_ and this.
  AppState state_{temp_.path(), clock_, tokens_.store};
  testing::FakeShell shell_;
  AppHandle handle_ = shell_.handle();
  CommandContext context_{handle_, state_};
  CommandTable table_;

  std::mutex mutex_;
  // One entry per sign-in page request, oldest first.
  std::vector<WebVisit> visits_;  // guarded by mutex_
  // The query the web application sends the browser back with.
  std::function<std::string(const WebVisit&)> web_app_answer_ =  // guarded by mutex_
      [](const WebVisit& visit) { return "code=" + std::string(kCode) + "&state=" + visit.state; };
  // Sent only when pkce_holds agrees; until a test changes it, this is an accepted token.
  CloudAnswer token_answer_ =  // guarded by mutex_
      CloudAnswer::json(200, {{"success", true}, {"token", kToken}});
};

TEST_F(SignInCommandsTest, SignsInThroughTheBrowserAndAnswersTheProfile) {
  const std::string url = begin();
  // Begin opens the browser itself, with the very address it answers.
  EXPECT_EQ(shell_.opener.opened, std::vector<std::string>{url});
  const std::uint16_t port = loopback_port(url);
  ASSERT_NE(port, 0);
  EXPECT_TRUE(url.starts_with(cloud_.base_url() + "/auth/desktop?challenge="));

  auto waiting = run_async("account_login_wait");
  const Page page = visit(url);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("Giriş tamamlandı."), std::string::npos);
  auto profile = waiting.get();
  ASSERT_TRUE(profile) << app_error_message(profile.error());
  // Compared as text, so the order of the keys counts as well as their values.
  EXPECT_EQ(profile->dump(), kProfileJson);
  EXPECT_EQ(tokens_.stored(), kToken);
  EXPECT_FALSE(testing::port_accepts(port)) << "the listener closes with the attempt";

  const auto exchanges = cloud_.requests_to("POST", "/api/auth/desktop/token");
  ASSERT_EQ(exchanges.size(), 1u);
  const Json body = exchanges[0].json_body();
  // The full list of keys is compared, so one added to the request would fail here.
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"code", "codeVerifier", "redirectUri"}));
  EXPECT_EQ(body["redirectUri"], "http://127.0.0.1:" + std::to_string(port) + "/callback");
  // No session exists yet, so the exchange goes out without a bearer token.
  EXPECT_EQ(exchanges[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(exchanges[0].header("User-Agent"), "MirvakAIRerazovu/" MIRVAK_APP_VERSION);
  EXPECT_EQ(exchanges[0].header("Content-Type"), "application/json");
  EXPECT_EQ(cloud_.requests_to("GET", "/api/User").at(0).header("Authorization"),
            "Bearer " + std::string(kToken));
}

TEST_F(SignInCommandsTest, WhatTheBrowserDoesDuringTheWaitDecidesItsEnd) {
  // Declared outside the table because a variant keeps its address.
  testing::SteppingClock stepping(std::chrono::seconds(1));
  // The state is captured by value: the returned function is stored in the fixture and called
  // after this call has ended.
  const auto code_with = [](std::string state) {
    return [state](const WebVisit&) { return "code=" + std::string(kCode) + "&state=" + state; };
  };
  const auto own_code = [](const WebVisit& visit) {
    return "code=" + std::string(kCode) + "&state=" + visit.state;
  };
  struct Variant {
    const char* label;
    // What the browser (and the user) do once the wait runs.
    std::function<void(SignInCommandsTest&, const std::string& url)> browser;
    std::optional<AppError> error;  // none: signed in
    const Clock* clock = nullptr;   // the wait's clock; none: one that stands still
  };
  // One fixture serves the variants in turn, so each depends on the reset at the top of the loop.
  // With an error, no token may be stored at the end; without one, the full profile and kToken are
  // expected.
  const Variant variants[] = {
      {"a stray request first",
       [](SignInCommandsTest&, const std::string& url) {
         // The listener turns away a path that is not its own without ending the attempt, so the
         // visit after it still signs in.
         EXPECT_EQ(testing::status_line_of(testing::raw_get(loopback_port(url), "/favicon.ico")),
                   "HTTP/1.1 404 Not Found");
         EXPECT_EQ(visit(url).status, 200);
       },
       std::nullopt},
      {"another attempt's state is a stray request",
       [&](SignInCommandsTest& test, const std::string& url) {
         // The cloud now redirects with a state this attempt did not issue. The listener answers
         // 404 and keeps waiting, and once the right state is restored the same URL completes the
         // sign-in.
         test.web_app_answers(code_with("baska-bir-girisin-durumu"));
         const Page foreign = visit(url);
         EXPECT_EQ(foreign.status, 404);
         EXPECT_EQ(foreign.body.find("Giriş tamamlandı"), std::string::npos);
         test.web_app_answers(own_code);
         EXPECT_EQ(visit(url).status, 200);
       },
       std::nullopt},
      {"a silent browser connection",
       [](SignInCommandsTest&, const std::string& url) {
         // No request is sent on this connection, which lives until the lambda ends, so the visit
         // must get its page beside it. This variant alone runs on the stepping clock.
         testing::RawTcpClient silent(loopback_port(url));
         EXPECT_EQ(visit(url).status, 200);
       },
       std::nullopt, &stepping},
      {"cancelled once the browser came back",
       [](SignInCommandsTest& test, const std::string& url) {
         // The gate holds back the token answer, which keeps the exchange unfinished while the
         // cancel runs.
         auto held = std::make_shared<testing::CloudGate>();
         {
           std::lock_guard lock(test.mutex_);
           test.token_answer_.hold = held;
         }
         // Counted first because the cloud also lists the exchanges of earlier variants: three
         // have signed in by now, so before is 3 and the request awaited is the fourth.
         const auto before = test.cloud_.requests_to("POST", "/api/auth/desktop/token").size();
         EXPECT_EQ(visit(url).status, 200);
         // Makes sure the exchange is under way before the cancel. A cancel this late succeeds yet
         // changes nothing: the variant expects a finished sign-in.
         EXPECT_TRUE(test.cloud_.wait_for_requests("POST", "/api/auth/desktop/token", before + 1));
         EXPECT_TRUE(test.run("account_login_cancel"));
         // The exchange is stuck until the gate opens, so this has to happen before the loop
         // reaches waiting.get().
         held->open();
       },
       std::nullopt},
      {"given up in the browser",
       [](SignInCommandsTest& test, const std::string& url) {
         // The refusal comes back with the attempt's own state, so the listener accepts it: the
         // browser gets a page with status 200 while the wait ends with an error.
         test.web_app_answers(
             [](const WebVisit& visit) { return "error=access_denied&state=" + visit.state; });
         const Page page = visit(url);
         EXPECT_EQ(page.status, 200);
         EXPECT_NE(page.body.find("Giriş iptal edildi."), std::string::npos);
       },
       AppError::sign_in("tarayıcıda vazgeçildi")},
      {"cancelled while waiting",
       [](SignInCommandsTest& test, const std::string& url) {
         EXPECT_EQ(testing::status_line_of(testing::raw_get(loopback_port(url), "/favicon.ico")),
                   "HTTP/1.1 404 Not Found");  // the wait is serving
         // Sent only after the 404 has shown the wait to be running; any earlier, this could
         // become the case of a cancel before the wait.
         EXPECT_TRUE(test.run("account_login_cancel"));
       },
       AppError::sign_in("giriş iptal edildi")},
      {"a new begin while waiting",
       [](SignInCommandsTest& test, const std::string& url) {
         EXPECT_EQ(testing::status_line_of(testing::raw_get(loopback_port(url), "/favicon.ico")),
                   "HTTP/1.1 404 Not Found");
         // A second begin ends the running wait with the same error as a cancel, and leaves an
         // attempt of its own that the end of the loop has to clear.
         EXPECT_FALSE(test.begin().empty());
       },
       AppError::sign_in("giriş iptal edildi")},
  };
  for (const auto& variant : variants) {
    SCOPED_TRACE(variant.label);
    tokens_.store.heal();
    // Removes the token of the variant before, or stored() could report it as this one's result.
    // Deleting must succeed with nothing stored too, as in the first round.
    ASSERT_TRUE(delete_session_token(tokens_.store, tokens_.lock));
    web_app_answers(own_code);
    {
      std::lock_guard lock(mutex_);
      // Drops the gate set by the variant that held the exchange.
      token_answer_.hold.reset();
    }
    // Set before begin, so the attempt sees one clock from start to end. The cast is legal because
    // neither clock was itself defined const.
    state_.clock = variant.clock != nullptr ? const_cast<Clock*>(variant.clock) : &clock_;

    const std::string url = begin();
    auto waiting = run_async("account_login_wait");
    variant.browser(*this, url);
    auto outcome = waiting.get();
    // Put back once the wait has ended and before the first ASSERT, which may leave the test and
    // destroy stepping while state_ still points to it.
    state_.clock = &clock_;
    if (variant.error) {
      ASSERT_FALSE(outcome);
      EXPECT_EQ(outcome.error(), *variant.error);
      EXPECT_EQ(tokens_.stored(), "<none>");
    } else {
      ASSERT_TRUE(outcome) << app_error_message(outcome.error());
      EXPECT_EQ(outcome->dump(), kProfileJson);
      EXPECT_EQ(tokens_.stored(), kToken);
    }
    EXPECT_FALSE(testing::port_accepts(loopback_port(url)));
    // A wait consumes its attempt, whatever its outcome.
    ASSERT_TRUE(run("account_login_cancel"));
    // After the variant with the new begin, that second attempt is still there, and the cancel
    // above makes its wait return at once instead of blocking. The other variants have no attempt
    // left, hence the condition below.
    auto again = run("account_login_wait");
    if (std::string(variant.label) != "a new begin while waiting") {
      ASSERT_FALSE(again);
      EXPECT_EQ(again.error(), AppError::sign_in("başlatılmış bir giriş yok"));
    }
  }
}

TEST_F(SignInCommandsTest, CancelBeforeTheWaitEndsItAtOnce) {
  // Cancelling with nothing begun is a success that answers null.
  auto no_attempt = run("account_login_cancel");
  ASSERT_TRUE(no_attempt);
  EXPECT_EQ(*no_attempt, Json(nullptr));

  const std::string url = begin();
  // The cancel stays with the attempt: the next wait takes it, reports the cancel and closes the
  // listener.
  ASSERT_TRUE(run("account_login_cancel"));
  EXPECT_TRUE(testing::port_accepts(loopback_port(url))) << "open until the wait takes it";
  // Runs on the test's own thread, since it has to return without any browser visit.
  auto outcome = run("account_login_wait");
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), AppError::sign_in("giriş iptal edildi"));
  EXPECT_FALSE(testing::port_accepts(loopback_port(url)));
}

TEST_F(SignInCommandsTest, ASecondBeginReplacesTheAttemptNotYetWaitedFor) {
  const std::string first = begin();
  const std::string second = begin();
  // The first listener is already closed when the second begin returns, before any wait.
  EXPECT_FALSE(testing::port_accepts(loopback_port(first)));
  EXPECT_NE(loopback_port(first), loopback_port(second));
  const auto query_of = [](const std::string& url) {
    return form_urldecode(parse_url(url)->query.value_or(""));
  };
  // With a fresh state and challenge, an answer meant for the first attempt cannot match the
  // second.
  EXPECT_NE(query_value(query_of(first), "state"), query_value(query_of(second), "state"));
  EXPECT_NE(query_value(query_of(first), "challenge"), query_value(query_of(second), "challenge"));

  auto waiting = run_async("account_login_wait");
  EXPECT_EQ(visit(second).status, 200);
  auto profile = waiting.get();
  ASSERT_TRUE(profile) << app_error_message(profile.error());
  EXPECT_EQ(tokens_.stored(), kToken);
}

TEST_F(SignInCommandsTest, WaitWithoutABegunAttemptAnswersAtOnce) {
  auto outcome = run("account_login_wait");
  ASSERT_FALSE(outcome);
  // AppError::sign_in takes just the part after the colon; app_error_message adds the words before
  // it.
  EXPECT_EQ(app_error_message(outcome.error()), "Giriş tamamlanamadı: başlatılmış bir giriş yok");
}

TEST_F(SignInCommandsTest, BeginWithoutABrowserStillAnswersTheAddress) {
  // The opener fails, yet begin succeeds and keeps its listener open, so the address it answers
  // can still be visited by other means.
  shell_.opener.failure = "xdg-open bulunamadı";
  const std::string url = begin();
  EXPECT_FALSE(url.empty());
  EXPECT_TRUE(testing::port_accepts(loopback_port(url)));
}

TEST_F(SignInCommandsTest, BeginRefusesAWebBaseThatIsNoAddressAndKeepsTheEarlierAttempt) {
  const std::string earlier = begin();
  state_.cloud.urls.web = "not a web address";
  auto begun = run("account_login_begin");
  state_.cloud.urls.web = cloud_.base_url();
  ASSERT_FALSE(begun);
  EXPECT_EQ(begun.error(), AppError::other("geçersiz web adresi: not a web address"));
  // The earlier listener stays open, although its attempt can now only end as cancelled.
  EXPECT_TRUE(testing::port_accepts(loopback_port(earlier)));
  // The failed begin gave up the earlier attempt's wait, as every begin does.
  auto outcome = run("account_login_wait");
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), AppError::sign_in("giriş iptal edildi"));
}

TEST_F(SignInCommandsTest, ARefusedExchangeStoresNothingAndKeepsTheEarlierSession) {
  // An earlier token makes an overwrite or a deletion visible at the end.
  tokens_.put("onceki-oturum");
  {
    std::lock_guard lock(mutex_);
    // The request passes the PKCE check and is then refused by this answer, so "kod geçersiz" is
    // the text that reaches the user.
    token_answer_ = CloudAnswer::json(401, {{"success", false}, {"message", "kod geçersiz"}});
  }
  const std::string url = begin();
  auto waiting = run_async("account_login_wait");
  visit(url);
  auto outcome = waiting.get();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(app_error_message(outcome.error()), "Giriş tamamlanamadı: kod geçersiz");
  EXPECT_EQ(tokens_.stored(), "onceki-oturum");
}

TEST_F(SignInCommandsTest, AProfileThatCannotBeFetchedLeavesTheTokenStored) {
  // Takes the place of the fixture's handler for this route; the exchange before it still
  // succeeds.
  cloud_.answer("GET", "/api/User", CloudAnswer::text(503, "bakımda"));
  const std::string url = begin();
  auto waiting = run_async("account_login_wait");
  visit(url);
  auto outcome = waiting.get();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(),
            AppError::network("HTTP status server error (503 Service Unavailable) for url (" +
                              cloud_.base_url() + "/api/User)"));
  // The token is stored before the profile is requested, so the error does not undo the session,
  // and account_status can try the profile again.
  EXPECT_EQ(tokens_.stored(), kToken);
}

TEST_F(SignInCommandsTest, ATokenThatCannotBeStoredFailsTheSignIn) {
  // Lets the exchange succeed and the write after it fail.
  tokens_.store.fail(testing::FaultyCredentialStore::Call::Set,
                     credential_store_errors::platform_failure("kilitli"));
  const std::string url = begin();
  auto waiting = run_async("account_login_wait");
  visit(url);
  auto outcome = waiting.get();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind(), AppError::Kind::Keychain);
  // Storing comes before the profile request, so after a failed write that request is not sent.
  EXPECT_TRUE(cloud_.requests_to("GET", "/api/User").empty());
}

TEST_F(SignInCommandsTest, TokenExchangeAcceptsOnlyANonEmptyTokenWithSuccessAndA2xxStatus) {
  struct Case {
    const char* label;
    CloudAnswer answer;
    std::optional<AppError> error;  // none: the token "t" is accepted
  };
  // Expected for a body without the required shape, whatever the status: the 502 page gives this
  // error and not one that names its status.
  const AppError undecodable = AppError::network("error decoding response body");
  // A body that decodes is accepted with a 2xx status, success true and a token that is not empty.
  // Otherwise the cloud's message is the error, or the status where there is none: 401 with "kod
  // geçersiz" gives that text, 403 with a null message gives "sunucu 403 Forbidden döndürdü". A
  // key of the wrong type or a doubled token is undecodable even beside a good token.
  const Case cases[] = {
      {"200 with a token", CloudAnswer::json(200, {{"success", true}, {"token", "t"}}),
       std::nullopt},
      {"201 with a token", CloudAnswer::json(201, {{"success", true}, {"token", "t"}}),
       std::nullopt},
      {"other keys ignored",
       CloudAnswer::json(200, {{"success", true}, {"token", "t"}, {"user", {{"a", 1}}}}),
       std::nullopt},
      {"token null", CloudAnswer::json(200, {{"success", true}, {"token", nullptr}}),
       AppError::sign_in("sunucu 200 OK döndürdü")},
      {"token missing", CloudAnswer::json(200, {{"success", true}}),
       AppError::sign_in("sunucu 200 OK döndürdü")},
      // An empty token would be stored as a session that no request can use.
      {"token empty", CloudAnswer::json(200, {{"success", true}, {"token", ""}}),
       AppError::sign_in("sunucu 200 OK döndürdü")},
      {"success false", CloudAnswer::json(200, {{"success", false}, {"token", "t"}}),
       AppError::sign_in("sunucu 200 OK döndürdü")},
      {"status 400", CloudAnswer::json(400, {{"success", true}, {"token", "t"}}),
       AppError::sign_in("sunucu 400 Bad Request döndürdü")},
      {"refused with a message",
       CloudAnswer::json(401, {{"success", false}, {"message", "kod geçersiz"}}),
       AppError::sign_in("kod geçersiz")},
      {"message null", CloudAnswer::json(403, {{"success", false}, {"message", nullptr}}),
       AppError::sign_in("sunucu 403 Forbidden döndürdü")},
      {"HTML from a gateway", CloudAnswer::text(502, "<html>Bad Gateway</html>", "text/html"),
       undecodable},
      {"success missing", CloudAnswer::json(200, {{"token", "t"}}), undecodable},
      {"success a text", CloudAnswer::json(200, {{"success", "true"}, {"token", "t"}}),
       undecodable},
      {"token a number", CloudAnswer::json(200, {{"success", true}, {"token", 5}}), undecodable},
      {"message a number",
       CloudAnswer::json(200, {{"success", true}, {"token", "t"}, {"message", 7}}), undecodable},
      {"token twice",
       CloudAnswer::text(200, R"({"success": true, "token": "t", "token": "u"})",
                         "application/json"),
       undecodable},
      // The reader stopped at a NUL byte and took what came before it for the whole answer.
      {"a NUL and more after the answer",
       CloudAnswer::text(200, R"({"success": true, "token": "t"})" + std::string("\0{", 2),
                         "application/json"),
       undecodable},
      // An answer nested 40,000 levels made the reader keep one path text per open level.
      {"nested 40,000 levels", CloudAnswer::text(200, nested_in_answer(40'000)), undecodable},
      {"nested one level past the limit", CloudAnswer::text(200, nested_in_answer(kMaxJsonNesting)),
       undecodable},
      {"nested to the limit", CloudAnswer::text(200, nested_in_answer(kMaxJsonNesting - 1)),
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Replaces the fixture's handler, so PKCE is not checked here and the code, verifier and
    // callback address can be made up.
    cloud_.answer("POST", "/api/auth/desktop/token", c.answer);
    // Calls the exchange directly, without command, listener or store, so nothing but the answer
    // varies between cases.
    auto token = exchange_sign_in_code(cloud_.base_url(), "kod", Secret::copy_of("dogrulayici"),
                                       "http://127.0.0.1:1/callback");
    if (c.error) {
      ASSERT_FALSE(token);
      EXPECT_EQ(token.error(), *c.error);
    } else {
      ASSERT_TRUE(token) << app_error_message(token.error());
      EXPECT_EQ(token->expose_text(), "t");
    }
  }
}

TEST_F(SignInCommandsTest, AccountStatusFollowsTheStoredTokenAndTheCloudsAnswer) {
  // With nothing stored, signed out is a plain answer and not an error.
  auto status = run("account_status");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->dump(), R"({"signedIn":false,"profile":null})");

  tokens_.put(kToken);
  // Both requests are in flight together: the user answer arrives while the limits are held.
  auto held = std::make_shared<testing::CloudGate>();
  CloudAnswer limits = CloudAnswer::json(200, kLimits);
  limits.hold = held;
  cloud_.answer("GET", "/api/UserSubscription/limits", limits);
  auto pending = run_async("account_status");
  // A command that asked for the limits first and for the user afterwards would be stuck at the
  // gate and fail this check.
  EXPECT_TRUE(cloud_.wait_for_requests("GET", "/api/User", 1));
  EXPECT_TRUE(cloud_.wait_for_requests("GET", "/api/UserSubscription/limits", 1));
  held->open();
  status = pending.get();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->dump(), R"({"signedIn":true,"profile":)" + kProfileJson + "}");

  // A 401 for the limits costs the limits alone: each row's limit becomes null and the profile is
  // still shown.
  cloud_.answer("GET", "/api/UserSubscription/limits", CloudAnswer::empty(401));
  status = run("account_status");
  ASSERT_TRUE(status);
  for (const auto& row : (*status)["profile"]["quotas"]) EXPECT_TRUE(row["limit"].is_null());
  EXPECT_EQ(tokens_.stored(), kToken) << "a refused limits request keeps the session";

  // A 503 says nothing about the token, so the user stays signed in, without a profile.
  cloud_.answer("GET", "/api/User", CloudAnswer::text(503, "bakımda"));
  status = run("account_status");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->dump(), R"({"signedIn":true,"profile":null})");
  EXPECT_EQ(tokens_.stored(), kToken);

  // A 401 for the user makes the command delete the token. When the deletion fails, that error is
  // reported instead of a signed-out state the store would contradict.
  cloud_.answer("GET", "/api/User", CloudAnswer::empty(401));
  tokens_.store.fail(testing::FaultyCredentialStore::Call::Delete,
                     credential_store_errors::platform_failure("reddedildi"));
  status = run("account_status");
  ASSERT_FALSE(status);
  EXPECT_EQ(app_error_message(status.error()),
            "Anahtar zinciri hatası: Platform secure storage failure: reddedildi");
  // With the store working again, the same 401 leads to the deletion and to signed out.
  tokens_.store.heal();
  status = run("account_status");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->dump(), R"({"signedIn":false,"profile":null})");
  EXPECT_EQ(tokens_.stored(), "<none>");

  // A store that cannot be read is an error and not signed out, since the token may still be
  // there.
  tokens_.store.fail(testing::FaultyCredentialStore::Call::Get,
                     credential_store_errors::platform_failure("okunamadı"));
  status = run("account_status");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().kind(), AppError::Kind::Keychain);
  // Said in Turkish with what still works and what to do; the store's own text comes last.
  const std::string told = app_error_message(status.error());
  // rfind with position 0 can match only at the start, so a result of 0 means the message begins
  // with this text.
  EXPECT_EQ(told.rfind("Anahtar zinciri hatası: Oturum bilgisi bu cihazın anahtar deposundan "
                       "okunamadı",
                       0),
            0u)
      << told;
  EXPECT_NE(told.find("kasa ve belgeler çalışmaya devam eder"), std::string::npos) << told;
  EXPECT_TRUE(told.ends_with("Ayrıntı: Platform secure storage failure: okunamadı")) << told;
}

// Uses a fixed web base, so the expected addresses can be written out in full. No browser is
// played here; the tests look at what the opener was given.
class WebPageCommandsTest : public SignInCommandsTest {
 protected:
  WebPageCommandsTest() {
    // Runs after the base constructor and so replaces the URLs set there.
    state_.cloud.urls = CloudUrls{"http://127.0.0.1:9", "https://web.example.com"};
  }
};

TEST_F(WebPageCommandsTest, OpenWebOpensOnlyPathsOfTheWebApplication) {
  struct Case {
    std::string path;
    std::optional<std::string> opened;  // none: refused
  };
  // An accepted path begins with one slash and is appended to the web base. Two slashes are
  // refused, because a browser reads //host/path as an address on another host.
  const Case cases[] = {
      {"/", "https://web.example.com/"},
      {"/hesap/plan?x=1", "https://web.example.com/hesap/plan?x=1"},
      {"", std::nullopt},
      {"pricing", std::nullopt},
      {"//evil.example.com/auth", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Emptied so that each case sees its own call and a refusal can be told by an empty list.
    shell_.opener.opened.clear();
    auto outcome = run("open_web", {{"path", c.path}});
    if (c.opened) {
      ASSERT_TRUE(outcome) << app_error_message(outcome.error());
      EXPECT_EQ(shell_.opener.opened, std::vector<std::string>{*c.opened});
    } else {
      ASSERT_FALSE(outcome);
      EXPECT_EQ(outcome.error(), AppError::other("geçersiz sayfa yolu"));
      EXPECT_TRUE(shell_.opener.opened.empty());
    }
  }
  // Begin still answers an address when the opener fails; this command reports the failure.
  shell_.opener.failure = "xdg-open yok";
  auto failed = run("open_web", {{"path", "/"}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), AppError::other("tarayıcı açılamadı: xdg-open yok"));
}

TEST_F(WebPageCommandsTest, TheLoginPageIsReopenedOnlyUnderTheWebApplicationsSignInPage) {
  const std::string begun = begin();
  ASSERT_TRUE(begun.starts_with("https://web.example.com/auth/desktop?"));
  struct Case {
    std::string url;
    bool opened;
  };
  // The address must start with the web base and /auth/desktop? letter for letter. The question
  // mark belongs to it, so the bare page is refused; the slash after the host rules out
  // web.example.com.evil.example; and a scheme in capitals does not match.
  const Case cases[] = {
      {begun, true},
      {"https://web.example.com/auth/desktop?", true},
      {"https://web.example.com/auth/desktop", false},
      {"https://web.example.com.evil.example/auth/desktop?challenge=x", false},
      {"https://evil.example/auth/desktop?challenge=x", false},
      {"HTTPS://web.example.com/auth/desktop?challenge=x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    shell_.opener.opened.clear();
    auto outcome = run("account_open_login_page", {{"url", c.url}});
    if (c.opened) {
      ASSERT_TRUE(outcome) << app_error_message(outcome.error());
      EXPECT_EQ(shell_.opener.opened, std::vector<std::string>{c.url});
    } else {
      ASSERT_FALSE(outcome);
      EXPECT_EQ(outcome.error(), AppError::other("geçersiz giriş adresi"));
      EXPECT_TRUE(shell_.opener.opened.empty());
    }
  }
  // An address that passes the check can still fail at the opener, with a different error.
  shell_.opener.failure = "xdg-open yok";
  auto failed = run("account_open_login_page", {{"url", begun}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), AppError::other("tarayıcı açılamadı: xdg-open yok"));
}

TEST_F(SignInCommandsTest, AWebBaseWithCapitalsCannotReopenItsOwnNormalisedPage) {
  // Begin answers the address with its host in small letters, while reopening compares it with the
  // base as configured: "Web" and "web" differ, so the address is refused.
  state_.cloud.urls.web = "https://Web.Example.com";
  const std::string begun = begin();
  EXPECT_TRUE(begun.starts_with("https://web.example.com/auth/desktop?challenge="));
  auto reopened = run("account_open_login_page", {{"url", begun}});
  ASSERT_FALSE(reopened);
  EXPECT_EQ(reopened.error(), AppError::other("geçersiz giriş adresi"));
}

}  // namespace
}  // namespace mirvak
