/*
 * Runs the cloud calls against local fake servers and checks what is sent, what comes back and
 * what happens to the stored session token. A call reads the token from the store, sends it as the
 * bearer, and turns the answer into JSON or an error; a 401 removes that token again. The fixture
 * sets up one server and one stored token, and each test then scripts the answers before it calls.
 * Tests about redirects add a second server, which must receive nothing. Sign-in exchange, profile
 * and chat status go to the same server but are given their token or code directly.
 */
#include "account/cloud_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/chat_endpoints.h"
#include "account/cloud_answer.h"
#include "account/profile_fetch.h"
#include "account/session_token.h"
#include "account/token_exchange.h"
#include "base/app_identity.h"
#include "support/fake_cloud.h"
#include "support/test_token_store.h"

namespace mirvak {
namespace {

using testing::CloudAnswer;
using testing::FakeCloud;
using testing::TestTokenStore;

// Stored before each test of the fixture, expected in the Authorization header, and searched for
// in error texts.
constexpr std::string_view kToken = "oturum-jetonu-123";

// GoogleTest builds a new fixture for each test, so scripted answers, recorded requests and a
// changed token do not carry over to the next one.
class CloudApiCall : public ::testing::Test {
 protected:
  CloudApiCall() {
    // The context has to point at the fake server before the first call; the port is known only
    // once that server exists.
    cloud_context_.urls = cloud_.urls();
    tokens_.put(kToken);
  }

  // Makes a call with the fixture's context and store. The defaults stand for a call without query
  // or body under the general byte bound, so a test names only what it is about.
  Result<Json> call(std::string_view method, std::string_view path,
                    const std::vector<QueryPair>& query = {},
                    const std::optional<Json>& body = std::nullopt,
                    std::size_t max_answer_bytes = kMaxAnswerBytes) {
    auto answer =
        cloud_api_call(cloud_context_, tokens_.store, method, path, query, body, max_answer_bytes);
    // Error texts can end up on screen, so each failed call made through here is also checked for
    // the token, whatever the test itself looks at.
    if (!answer) {
      EXPECT_EQ(answer.error().text().find(kToken), std::string::npos) << "token in error text";
    }
    return answer;
  }

  FakeCloud cloud_;
  CloudContext cloud_context_;
  TestTokenStore tokens_;
};

// A successful answer that is empty or not JSON counts as null. For other statuses the cloud's
// "message" becomes the error when it is text, even empty text; without one the error names the
// status and its reason phrase, as in "sunucu 404 Not Found döndürdü".
TEST_F(CloudApiCall, TurnsEachAnswerIntoItsValueOrItsNetworkText) {
  struct Case {
    const char* label;
    CloudAnswer answer;
    // Exactly one of the two is set in each case, and `value` decides which branch is checked. A
    // case that expects null holds Json(nullptr), which is a value, and not an empty optional.
    std::optional<Json> value;         // success
    std::optional<std::string> error;  // Network text
  };
  const std::string html = "<html><body>Bulunamadı</body></html>";
  const Case cases[] = {
      {"200 empty", CloudAnswer::empty(200), Json(nullptr), {}},
      {"200 plain text", CloudAnswer::text(200, "tamam"), Json(nullptr), {}},
      {"200 JSON",
       CloudAnswer::text(200, R"({"b":1,"a":[true,"ç"]})"),
       Json::parse(R"({"b":1,"a":[true,"ç"]})"),
       {}},
      {"200 JSON with blanks after",
       CloudAnswer::text(200, "{\"a\":1} \t\r\n"),
       Json({{"a", 1}}),
       {}},
      {"200 JSON then text", CloudAnswer::text(200, "{\"a\":1} fazla"), Json(nullptr), {}},
      {"204 no content", CloudAnswer::empty(204), Json(nullptr), {}},
      {"200 JSON then a NUL and text",
       CloudAnswer::text(200, std::string("{\"a\":1}\0x", 8)),
       Json(nullptr),
       {}},
      {"200 nested past the limit",
       CloudAnswer::text(200, std::string(65, '[') + std::string(65, ']')),
       {},
       "error decoding response body"},
      {"404 with a message",
       CloudAnswer::json(404, {{"message", "Karar bulunamadı"}}),
       {},
       "Karar bulunamadı"},
      {"404 with an empty message", CloudAnswer::json(404, {{"message", ""}}), {}, ""},
      {"404 with a numeric message",
       CloudAnswer::json(404, {{"message", 42}}),
       {},
       "sunucu 404 Not Found döndürdü"},
      {"404 with an array",
       CloudAnswer::json(404, Json::array({"message"})),
       {},
       "sunucu 404 Not Found döndürdü"},
      {"404 with HTML",
       CloudAnswer::text(404, html, "text/html"),
       {},
       "sunucu 404 Not Found döndürdü"},
      {"500 empty", CloudAnswer::empty(500), {}, "sunucu 500 Internal Server Error döndürdü"},
      {"599", CloudAnswer::empty(599), {}, "sunucu 599 <unknown status code> döndürdü"},
      {"304 is not followed", CloudAnswer::empty(304), {}, "sunucu 304 Not Modified döndürdü"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Replaces the answer of the case before, as all of them use the same method and path.
    cloud_.answer("GET", "/api/Calendar/events", c.answer);
    auto answer = call("GET", "/api/Calendar/events");
    if (c.value) {
      // The message after << is evaluated only when the assertion fails, so error() is not called
      // on a successful answer.
      ASSERT_TRUE(answer.has_value()) << ::testing::PrintToString(answer.error());
      EXPECT_EQ(*answer, *c.value);
      // The text is compared as well as the value: {"b":1,"a":...} must not come back with "a"
      // first.
      EXPECT_EQ(answer->dump(), c.value->dump()) << "the cloud's key order is kept";
    } else {
      ASSERT_FALSE(answer.has_value());
      EXPECT_EQ(answer.error(), AppError::network(*c.error));
    }
  }
  EXPECT_EQ(tokens_.stored(), kToken) << "no answer but 401 touches the token";
}

TEST_F(CloudApiCall, SendsTheBearerTokenUserAgentQueryAndJsonBody) {
  cloud_.answer("POST", "/api/Calendar/events", CloudAnswer::json(200, {{"id", 9}}));
  cloud_.answer("GET", "/api/AI/court-decisions/search", CloudAnswer::json(200, Json::array()));

  const Json event = {{"title", "Duruşma"}, {"allDay", false}};
  ASSERT_TRUE(call("POST", "/api/Calendar/events", {}, event).has_value());
  // The pairs hold characters that would break the query if sent as they are: a blank, '&', '=',
  // '/' and a letter outside ASCII.
  ASSERT_TRUE(call("GET", "/api/AI/court-decisions/search",
                   {{"query", "kira & tahliye"}, {"page", "1"}, {"ç", "a=b/c"}})
                  .has_value());
  ASSERT_TRUE(call("GET", "/api/AI/court-decisions/search").has_value());

  const auto posts = cloud_.requests_to("POST", "/api/Calendar/events");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].header("Authorization"), "Bearer " + std::string(kToken));
  EXPECT_EQ(posts[0].header("User-Agent"), "MirvakAIRerazovu/" MIRVAK_APP_VERSION);
  EXPECT_EQ(posts[0].header("Content-Type"), "application/json");
  // With an Expect header the body could be held back until the server sends an interim answer.
  EXPECT_EQ(posts[0].header("Expect"), std::nullopt);
  EXPECT_EQ(posts[0].body, R"({"title":"Duruşma","allDay":false})");

  const auto searches = cloud_.requests_to("GET", "/api/AI/court-decisions/search");
  ASSERT_EQ(searches.size(), 2u);
  // The pairs keep the order in which they were given. A blank becomes '+', '&' becomes %26, and
  // "ç" is escaped byte by byte as %C3%A7; keys are escaped like values.
  EXPECT_EQ(searches[0].target,
            "/api/AI/court-decisions/search?query=kira+%26+tahliye&page=1&%C3%A7=a%3Db%2Fc");
  EXPECT_EQ(searches[1].target, "/api/AI/court-decisions/search") << "no '?' without pairs";
  // Without a body the request must not announce one.
  EXPECT_EQ(searches[1].header("Content-Type"), std::nullopt);
  EXPECT_TRUE(searches[1].body.empty());
}

TEST_F(CloudApiCall, WithoutAStoredTokenSendsNothing) {
  // The fixture has stored a token already, so it has to be taken away first.
  ASSERT_TRUE(delete_session_token(tokens_.store, tokens_.lock).has_value());
  for (const char* method : {"GET", "POST", "DELETE"}) {
    SCOPED_TRACE(method);
    auto answer = call(method, "/api/Calendar/events", {}, Json::object());
    ASSERT_FALSE(answer.has_value());
    // The sentence the user gets asks for a sign-in, where a bare 401 from the server would have
    // spoken of an expired session.
    EXPECT_EQ(app_error_message(answer.error()),
              "Giriş tamamlanamadı: bu özellik için Mirvak hesabıyla giriş yapın");
  }
  // Counts requests to any path, so it also shows that nothing went out without the bearer.
  EXPECT_TRUE(cloud_.requests().empty());
}

// A store that cannot be read is not the same as an empty one: its own error is passed on
// unchanged, since asking the user to sign in would hide the real cause.
TEST_F(CloudApiCall, UnreadableTokenStoreEndsTheCallWithItsKeychainError) {
  const AppError refused = credential_store_errors::platform_failure("kilitli");
  tokens_.store.fail(testing::FaultyCredentialStore::Call::Get, refused);
  auto answer = call("GET", "/api/User");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), refused);
  EXPECT_TRUE(cloud_.requests().empty());
}

TEST_F(CloudApiCall, UnauthorizedRemovesTheTokenItSentAndNoOther) {
  // The message in the body is ignored here: a 401 always ends as session_expired, unlike the 404
  // above.
  cloud_.answer("GET", "/api/Calendar/events", CloudAnswer::json(401, {{"message", "x"}}));
  auto answer = call("GET", "/api/Calendar/events");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), AppError::session_expired());
  EXPECT_EQ(tokens_.stored(), "<none>");

  // A sign-in that stores a newer token while the old request is under way keeps it: the late
  // 401 of the old token must not sign the user out again.
  tokens_.put("eski-jeton");
  // The handler runs while the call waits for its answer, so "eski-jeton" has been read and sent
  // by the time "yeni-jeton" is stored. The removal has to compare the stored token with the one
  // it sent; deleting without looking would fail the last check.
  cloud_.handle("GET", "/api/Calendar/events", [&](const testing::CloudRequest&) {
    tokens_.put("yeni-jeton");
    return testing::CloudReply(CloudAnswer::empty(401));
  });
  answer = call("GET", "/api/Calendar/events");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), AppError::session_expired());
  EXPECT_EQ(tokens_.stored(), "yeni-jeton");

  // A store that refuses the removal answers its error in place of the expiry.
  const AppError refused = credential_store_errors::platform_failure("silinemedi");
  tokens_.store.fail(testing::FaultyCredentialStore::Call::Delete, refused);
  // Takes the place of the handler above. The token sent is now the stored one, so the removal is
  // really tried and meets the refusal.
  cloud_.answer("GET", "/api/Calendar/events", CloudAnswer::empty(401));
  answer = call("GET", "/api/Calendar/events");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), refused);
  // The fault is lifted before the token is read back. It is still there, because the removal
  // failed.
  tokens_.store.heal();
  EXPECT_EQ(tokens_.stored(), "yeni-jeton");
}

TEST_F(CloudApiCall, RedirectToAnotherOriginIsRefusedAndWithinItFollowed) {
  // The answer of another origin was taken for the cloud's: a profile from anywhere.
  FakeCloud elsewhere;
  // A good answer waits at the target. If a redirect were followed, the call would succeed and the
  // check below would fail.
  elsewhere.answer("GET", "/hedef", CloudAnswer::json(200, {{"tamam", true}}));
  for (const int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    cloud_.answer("GET", "/api/User",
                  CloudAnswer::redirect(status, elsewhere.base_url() + "/hedef"));
    auto answer = call("GET", "/api/User");
    ASSERT_FALSE(answer.has_value());
    // The error names the address that sent the redirect and not the one it pointed to.
    EXPECT_EQ(answer.error(), AppError::network("error following redirect for url (" +
                                                cloud_.base_url() + "/api/User)"));
  }
  EXPECT_TRUE(elsewhere.requests().empty());
  // A refused redirect is no 401, so the user stays signed in.
  EXPECT_EQ(tokens_.stored(), kToken);

  // On its own origin the token goes along.
  cloud_.answer("GET", "/api/User", CloudAnswer::redirect(302, cloud_.base_url() + "/api/Yeni"));
  cloud_.answer("GET", "/api/Yeni", CloudAnswer::json(200, {{"yeni", true}}));
  auto answer = call("GET", "/api/User");
  ASSERT_TRUE(answer.has_value()) << ::testing::PrintToString(answer.error());
  EXPECT_EQ(*answer, Json({{"yeni", true}}));
  EXPECT_EQ(cloud_.requests_to("GET", "/api/Yeni").at(0).header("Authorization"),
            "Bearer " + std::string(kToken));

  // A redirect loop ends after a bounded number of hops.
  cloud_.answer("GET", "/api/User", CloudAnswer::redirect(302, cloud_.base_url() + "/api/User"));
  // Earlier calls in this test already asked for this path: five that were refused and one that
  // was followed. Only the difference belongs to the loop.
  const auto before = cloud_.requests_to("GET", "/api/User").size();
  answer = call("GET", "/api/User");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), AppError::network("error following redirect for url (" +
                                              cloud_.base_url() + "/api/User)"));
  // The first request and ten followed redirects make 11; the redirect in the eleventh answer is
  // given up.
  EXPECT_EQ(cloud_.requests_to("GET", "/api/User").size() - before, 11u) << "10 redirects";
}

TEST_F(CloudApiCall, RequestBodyGoesToNoOtherOriginOnARedirect) {
  // A 307 or 308 used to re-send the body (search text, sign-in code and verifier) wherever it
  // pointed, and a token answered there was taken; after a 301, 302 or 303 the token of the
  // other origin's GET answer was taken, stored and sent to the cloud as the bearer.
  FakeCloud elsewhere;
  // Both methods are answered, because a client may turn a POST into a GET after a 301, 302 or 303
  // but keeps it for a 307 or 308. Either way a followed redirect would find a success with a
  // token in it.
  elsewhere.answer("POST", "/hedef", CloudAnswer::json(200, {{"success", true}, {"token", "t"}}));
  elsewhere.answer("GET", "/hedef", CloudAnswer::json(200, {{"success", true}, {"token", "t"}}));
  const std::string path = "/api/AI/court-decisions/search";
  const Json search = {{"query", "kira tahliye"}};
  for (const int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    cloud_.answer("POST", path, CloudAnswer::redirect(status, elsewhere.base_url() + "/hedef"));
    auto answer = call("POST", path, {}, search);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), AppError::network("error following redirect for url (" +
                                                cloud_.base_url() + path + ")"));

    // The exchange does not go through the fixture's call and sends the code and its verifier in
    // the body, so it needs the same refusal checked on its own.
    cloud_.answer("POST", "/api/auth/desktop/token",
                  CloudAnswer::redirect(status, elsewhere.base_url() + "/hedef"));
    auto token = exchange_sign_in_code(cloud_.base_url(), "kod", Secret::copy_of("dogrulayici"),
                                       "http://127.0.0.1:1/callback");
    ASSERT_FALSE(token.has_value());
    EXPECT_EQ(token.error(), AppError::network("error following redirect for url (" +
                                               cloud_.base_url() + "/api/auth/desktop/token)"));
  }
  EXPECT_TRUE(elsewhere.requests().empty());

  // On its own origin the body goes along with the token, as before.
  cloud_.answer("POST", path, CloudAnswer::redirect(307, cloud_.base_url() + "/api/yeni-arama"));
  cloud_.answer("POST", "/api/yeni-arama", CloudAnswer::json(200, Json::array()));
  auto answer = call("POST", path, {}, search);
  ASSERT_TRUE(answer.has_value()) << ::testing::PrintToString(answer.error());
  const auto arrived = cloud_.requests_to("POST", "/api/yeni-arama");
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0].json_body(), search);
  EXPECT_EQ(arrived[0].header("Authorization"), "Bearer " + std::string(kToken));
}

TEST(ProfileFetch, TakesNoAnswerOfAnotherOrigin) {
  // A redirected profile request showed another origin's answer as the user's profile.
  FakeCloud cloud;
  FakeCloud elsewhere;
  const Json user = {{"username", "ayse@buro.example"}, {"firstName", "Ayşe"}, {"lastName", "Y"}};
  const Json limits = {{"petitionLimit", 10}, {"documentReviewLimit", 10}};
  // The other server holds complete and valid records. Only the refusal of the redirect can keep
  // them out of the profile.
  elsewhere.answer("GET", "/api/User", CloudAnswer::json(200, user));
  elsewhere.answer("GET", "/api/UserSubscription/limits", CloudAnswer::json(200, limits));
  const Secret token = Secret::copy_of(kToken);

  // The user record is essential: when it cannot be had the whole profile fails, although the
  // limits are answered properly here.
  cloud.answer("GET", "/api/User", CloudAnswer::redirect(302, elsewhere.base_url() + "/api/User"));
  cloud.answer("GET", "/api/UserSubscription/limits", CloudAnswer::json(200, limits));
  auto profile = fetch_account_profile(cloud.base_url(), token);
  ASSERT_FALSE(profile.has_value());
  EXPECT_EQ(profile.error(), AppError::network("error following redirect for url (" +
                                               cloud.base_url() + "/api/User)"));

  // Limits from elsewhere count as none: every row unlimited.
  cloud.answer("GET", "/api/User", CloudAnswer::json(200, user));
  cloud.answer("GET", "/api/UserSubscription/limits",
               CloudAnswer::redirect(301, elsewhere.base_url() + "/api/UserSubscription/limits"));
  profile = fetch_account_profile(cloud.base_url(), token);
  ASSERT_TRUE(profile.has_value()) << ::testing::PrintToString(profile.error());
  // The name is put together from "firstName" and "lastName" with a blank between them.
  EXPECT_EQ(profile->name, "Ayşe Y");
  for (const QuotaItem& quota : profile->quotas) EXPECT_EQ(quota.limit, std::nullopt) << quota.id;
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(CloudApiCall, AnAnswerOfTooManyValuesEndsTheCallInTurkish) {
  // A hostile answer of millions of numbers cost minutes and gigabytes once parsed, here and in
  // the page.
  std::string hostile = "[";
  // The loop writes kMaxCloudAnswerValues numbers and the line after it one more, which also
  // avoids a trailing comma. With the array itself counted, the text is two values past the bound.
  for (std::size_t i = 0; i < kMaxCloudAnswerValues; ++i) hostile += "1,";
  hostile += "1]";
  const std::string shown =
      "Sunucunun yanıtı işlenemeyecek kadar büyük olduğu için alınmadı. Bir süre sonra yeniden "
      "deneyin.";
  // An error status is tested too, because its body is read for a "message" and must not get round
  // the bound.
  for (const int status : {200, 404}) {
    SCOPED_TRACE(status);
    cloud_.answer("GET", "/api/AI/court-decisions/search", CloudAnswer::text(status, hostile));
    auto answer = call("GET", "/api/AI/court-decisions/search", {{"query", "kira"}});
    ASSERT_FALSE(answer.has_value());
    // The text shown to the user is compared here, not the error itself.
    EXPECT_EQ(app_error_message(answer.error()), shown);
  }

  // Real answers stay far within the bound: a calendar of 5,000 events.
  Json events = Json::array();
  // Leaving out the keys, an event holds 11 values: the object, seven plain members, the reminders
  // array and its two numbers. The whole calendar comes to about 55,000.
  for (int i = 0; i < 5'000; ++i) {
    events.push_back({{"id", i},
                      {"title", "Duruşma " + std::to_string(i)},
                      {"description", "Asliye Hukuk Mahkemesi, 3. kat"},
                      {"startDate", "2025-03-01T09:00:00Z"},
                      {"endDate", "2025-03-01T10:00:00Z"},
                      {"allDay", false},
                      {"color", "#1f6feb"},
                      {"reminders", Json::array({15, 60})}});
  }
  cloud_.answer("GET", "/api/Calendar/events", CloudAnswer::json(200, events));
  auto calendar = call("GET", "/api/Calendar/events");
  ASSERT_TRUE(calendar.has_value()) << ::testing::PrintToString(calendar.error());
  EXPECT_EQ(calendar->size(), 5'000u);

  // The sign-in's token exchange, the profile and the chat's availability refuse it alike.
  cloud_.answer("POST", "/api/auth/desktop/token", CloudAnswer::text(200, hostile));
  auto token = exchange_sign_in_code(cloud_.base_url(), "kod", Secret::copy_of("dogrulayici"),
                                     "http://127.0.0.1:1/callback");
  ASSERT_FALSE(token.has_value());
  EXPECT_EQ(app_error_message(token.error()), shown);

  const Secret bearer = Secret::copy_of(kToken);
  cloud_.answer("GET", "/api/User", CloudAnswer::text(200, hostile));
  auto profile = fetch_account_profile(cloud_.base_url(), bearer);
  ASSERT_FALSE(profile.has_value());
  EXPECT_EQ(app_error_message(profile.error()), shown);

  // Puts back a readable user record, so that only the limits are too large from here on.
  cloud_.answer("GET", "/api/User",
                CloudAnswer::json(
                    200, {{"username", "a@b.example"}, {"firstName", "Ayşe"}, {"lastName", "Y"}}));
  cloud_.answer("GET", "/api/UserSubscription/limits", CloudAnswer::text(200, hostile));
  profile = fetch_account_profile(cloud_.base_url(), bearer);
  // Limits that are refused do not fail the profile; it comes back with no limit on any quota.
  ASSERT_TRUE(profile.has_value()) << ::testing::PrintToString(profile.error());
  for (const QuotaItem& quota : profile->quotas) EXPECT_EQ(quota.limit, std::nullopt) << quota.id;

  cloud_.answer("GET", "/api/DesktopChat/status", CloudAnswer::text(200, hostile));
  auto available = fetch_chat_status(cloud_.base_url(), bearer);
  ASSERT_FALSE(available.has_value());
  EXPECT_EQ(app_error_message(available.error()), shown);
  EXPECT_EQ(tokens_.stored(), kToken);
}

// The value bound does not catch one huge string, so the bytes are bounded as well. Each kind of
// answer has its own bound, tested at its exact size, which is accepted, and at one byte more,
// which is refused.
TEST_F(CloudApiCall, EachCallRefusesAnAnswerPastItsByteBound) {
  // A single 60 MiB string counted as one value: a 60 MiB name reached the account menu.
  const AppError too_large = AppError::network(std::string(kAnswerTooLargeText));
  // `size` counts the two quotes and must be at least 2: one_string(100) is 98 letters between
  // quotes.
  auto one_string = [](std::size_t size) { return '"' + std::string(size - 2, 'a') + '"'; };
  for (const std::size_t extra : {0, 1}) {
    SCOPED_TRACE(extra);
    cloud_.answer("GET", "/api/Calendar/events", CloudAnswer::text(200, one_string(100 + extra)));
    // The bound of 100 bytes is given for this call alone. The body has 100 bytes in the first
    // round and 101 in the second.
    auto answer = call("GET", "/api/Calendar/events", {}, std::nullopt, 100);
    if (extra == 0) {
      ASSERT_TRUE(answer.has_value()) << ::testing::PrintToString(answer.error());
      EXPECT_EQ(answer->get<std::string>().size(), 98u);
    } else {
      ASSERT_FALSE(answer.has_value());
      EXPECT_EQ(answer.error(), too_large);
    }
  }

  const Secret bearer = Secret::copy_of(kToken);
  const Json user = {{"username", "a@b.example"}, {"firstName", "Ayşe"}, {"lastName", "Y"}};
  const Json limits = {{"petitionLimit", 10}, {"documentReviewLimit", 10}};
  // Makes a record whose JSON text is exactly `size` bytes long. It takes a copy, so the caller's
  // record can be padded again to another size.
  auto padded = [](Json value, std::size_t size) {
    // The empty member goes in first so that its key, quotes and comma are part of the measured
    // length. {"available":true} grows from 18 to 29 bytes, so a size of 100 leaves 71 for filler.
    // `size` must not be below the measured length, or the subtraction wraps round; 'a' needs no
    // escaping and adds one byte each.
    value["dolgu"] = "";
    value["dolgu"] = std::string(size - value.dump().size(), 'a');
    return value.dump();
  };

  // The user record: a name as long as the bound allows is taken, one byte more is refused.
  cloud_.answer("GET", "/api/UserSubscription/limits", CloudAnswer::json(200, limits));
  cloud_.answer("GET", "/api/User", CloudAnswer::text(200, padded(user, kMaxUserAnswerBytes)));
  auto profile = fetch_account_profile(cloud_.base_url(), bearer);
  ASSERT_TRUE(profile.has_value()) << ::testing::PrintToString(profile.error());
  cloud_.answer("GET", "/api/User", CloudAnswer::text(200, padded(user, kMaxUserAnswerBytes + 1)));
  profile = fetch_account_profile(cloud_.base_url(), bearer);
  ASSERT_FALSE(profile.has_value());
  EXPECT_EQ(profile.error(), too_large);

  // The limits past their bound count as none.
  cloud_.answer("GET", "/api/User", CloudAnswer::json(200, user));
  for (const std::size_t extra : {0, 1}) {
    SCOPED_TRACE(extra);
    cloud_.answer("GET", "/api/UserSubscription/limits",
                  CloudAnswer::text(200, padded(limits, kMaxLimitsAnswerBytes + extra)));
    profile = fetch_account_profile(cloud_.base_url(), bearer);
    ASSERT_TRUE(profile.has_value()) << ::testing::PrintToString(profile.error());
    // Becomes true when at least one quota has a limit. At the bound the limits are read; one byte
    // past it they are dropped, while the profile itself still succeeds in both rounds.
    bool limited = false;
    for (const QuotaItem& quota : profile->quotas) limited = limited || quota.limit.has_value();
    EXPECT_EQ(limited, extra == 0);
  }

  // The chat's availability and the sign-in's token.
  const Json available = {{"available", true}};
  cloud_.answer("GET", "/api/DesktopChat/status",
                CloudAnswer::text(200, padded(available, kMaxChatStatusBytes)));
  auto status = fetch_chat_status(cloud_.base_url(), bearer);
  ASSERT_TRUE(status.has_value()) << ::testing::PrintToString(status.error());
  // Two things are checked: the answer could be read, and it says yes.
  EXPECT_TRUE(*status);
  cloud_.answer("GET", "/api/DesktopChat/status",
                CloudAnswer::text(200, padded(available, kMaxChatStatusBytes + 1)));
  status = fetch_chat_status(cloud_.base_url(), bearer);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error(), too_large);

  const Json accepted = {{"success", true}, {"token", "yeni-jeton"}};
  for (const std::size_t extra : {0, 1}) {
    SCOPED_TRACE(extra);
    cloud_.answer("POST", "/api/auth/desktop/token",
                  CloudAnswer::text(200, padded(accepted, kMaxTokenAnswerBytes + extra)));
    auto token = exchange_sign_in_code(cloud_.base_url(), "kod", Secret::copy_of("dogrulayici"),
                                       "http://127.0.0.1:1/callback");
    if (extra == 0) {
      ASSERT_TRUE(token.has_value()) << ::testing::PrintToString(token.error());
      // The padding member is unknown to the exchange and must not disturb the reading of "token".
      EXPECT_EQ(token->expose_text(), "yeni-jeton");
    } else {
      ASSERT_FALSE(token.has_value());
      EXPECT_EQ(token.error(), too_large);
    }
  }
  // The exchange only returns the new token. The store was not passed to it and still holds the
  // old one.
  EXPECT_EQ(tokens_.stored(), kToken);
}

// Base and path are joined as plain text, with no slash added or removed, so the base should end
// without one and the path begin with one.
TEST_F(CloudApiCall, BaseUrlIsUsedAsGiven) {
  cloud_.answer("GET", "//api/User", CloudAnswer::json(200, {{"iki", "eğik çizgi"}}));
  {
    // A base ending in "/" and a path beginning with it give "//api/User", which reaches the
    // server as it is.
    cloud_context_.urls.api = cloud_.base_url() + "/";
    auto answer = call("GET", "/api/User");
    ASSERT_TRUE(answer.has_value()) << ::testing::PrintToString(answer.error());
    EXPECT_EQ(cloud_.requests().back().target, "//api/User");
  }
  {
    // With an empty base only "/api/User" is left, which is no absolute address. The call fails
    // while the request is being built, before a connection is opened.
    cloud_context_.urls.api = "";
    // The first block has already sent a request, so the count is compared with this one and not
    // with zero.
    const auto before = cloud_.requests().size();
    auto answer = call("GET", "/api/User");
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), AppError::network("builder error"));
    EXPECT_EQ(cloud_.requests().size(), before);
  }
}

TEST_F(CloudApiCall, RefusedConnectionIsANetworkErrorNamingTheUrl) {
  std::string url;
  {
    // The server lives only inside this block. Its address is copied out first, and afterwards
    // nobody listens there, so the connection is refused.
    FakeCloud gone;
    url = gone.base_url();
  }
  cloud_context_.urls = CloudUrls{url, url};
  auto answer = call("GET", "/api/User", {{"q", "a b"}});
  ASSERT_FALSE(answer.has_value());
  // The address in the error includes the encoded query, with "a b" as "a+b". The token travels in
  // a header and does not appear in it, which `call` checks too.
  EXPECT_EQ(answer.error(),
            AppError::network("error sending request for url (" + url + "/api/User?q=a+b)"));
}

}  // namespace
}  // namespace mirvak
