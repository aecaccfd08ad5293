/*
 * Checks `follow_redirect` as a plain function, with no server or client: it takes the hop just
 * made, the status, the target and a scope, and gives back the next hop, or nullopt when the
 * redirect is refused. The first test runs a table under `AnyOrigin`, the second crosses the
 * writing methods with the redirect statuses, and the third runs a table under `SameOrigin` and
 * compares what is followed there with the answer under `AnyOrigin`. The tests share no state, so
 * a new rule needs only a new row.
 */
#include "net/redirect_rule.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace mirvak {
namespace {

// Each row runs under `AnyOrigin`, so a refusal here comes from the scheme, the body or the target
// and not from the scope.
TEST(RedirectRule, NeverLeavesHttpsForHttpNorSendsABodyToAnotherOrigin) {
  struct Case {
    const char* label;
    RequestHop from;
    long status;
    std::string target;
    std::optional<RequestHop> next;  // nullopt: refused
  };
  // The two flags are `sends_body` and `sends_token`, in that order: this GET carries the token
  // and no body.
  const RequestHop get{"https://api.example/a", "GET", false, true};
  const RequestHop post{"https://api.example/a", "POST", true, true};
  const Case cases[] = {
      {"https to http on the same host", get, 302, "http://api.example/a", std::nullopt},
      {"https to http after a POST", post, 307, "http://api.example/b", std::nullopt},
      {"https to https elsewhere drops the token", get, 301, "https://cdn.example/a",
       RequestHop{"https://cdn.example/a", "GET", false, false}},
      {"same origin keeps the token", get, 308, "https://api.example/b",
       RequestHop{"https://api.example/b", "GET", false, true}},
      {"the default port is the same origin", get, 302, "https://API.example:443/b",
       RequestHop{"https://API.example:443/b", "GET", false, true}},
      {"another port is another origin", get, 302, "https://api.example:8443/b",
       RequestHop{"https://api.example:8443/b", "GET", false, false}},
      {"http to https is another origin", RequestHop{"http://api.example/a", "GET", false, true},
       302, "https://api.example/a", RequestHop{"https://api.example/a", "GET", false, false}},
      {"http to http on the same origin", RequestHop{"http://127.0.0.1:8080/a", "GET", false, true},
       302, "http://127.0.0.1:8080/b", RequestHop{"http://127.0.0.1:8080/b", "GET", false, true}},
      {"307 re-sends the body to the same origin", post, 307, "https://api.example/b",
       RequestHop{"https://api.example/b", "POST", true, true}},
      {"307 with a body to another port", post, 307, "https://api.example:8443/b", std::nullopt},
      {"308 with a body to another host", post, 308, "https://evil.example/a", std::nullopt},
      {"307 without a body goes anywhere",
       RequestHop{"https://api.example/a", "DELETE", false, true}, 307, "https://cdn.example/a",
       RequestHop{"https://cdn.example/a", "DELETE", false, false}},
      {"303 keeps HEAD", RequestHop{"https://api.example/a", "HEAD", false, false}, 303,
       "https://api.example/b", RequestHop{"https://api.example/b", "HEAD", false, false}},
      {"303 keeps GET", get, 303, "https://api.example/b",
       RequestHop{"https://api.example/b", "GET", false, true}},
      {"another IPv6 zone is another origin",
       RequestHop{"http://[fe80::1%25eth0]:8080/a", "GET", false, true}, 302,
       "http://[fe80::1%25eth1]:8080/b",
       RequestHop{"http://[fe80::1%25eth1]:8080/b", "GET", false, false}},
      {"307 with a body to another IPv6 zone",
       RequestHop{"http://[fe80::1%25eth0]/a", "POST", true, true}, 307,
       "http://[fe80::1%25eth1]/a", std::nullopt},
      {"a zone added is another origin", RequestHop{"http://[fe80::1]/a", "GET", false, true}, 302,
       "http://[fe80::1%25eth0]/b", RequestHop{"http://[fe80::1%25eth0]/b", "GET", false, false}},
      {"the same IPv6 zone is the same origin",
       RequestHop{"http://[fe80::1%25eth0]/a", "POST", true, true}, 307,
       "http://[FE80::1%25eth0]:80/b",
       RequestHop{"http://[FE80::1%25eth0]:80/b", "POST", true, true}},
      {"another scheme", get, 302, "ftp://api.example/a", std::nullopt},
      {"not a URL", get, 302, "yok", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto next = follow_redirect(c.from, c.status, c.target, RedirectScope::AnyOrigin);
    // Both must be empty or both filled; a mismatch ends the test before either is dereferenced.
    ASSERT_EQ(next.has_value(), c.next.has_value());
    if (!next) continue;
    // The URL is compared as text, so the target has to come back as it was written, with its
    // capitals and its `:443`.
    EXPECT_EQ(next->url, c.next->url);
    EXPECT_EQ(next->method, c.next->method);
    EXPECT_EQ(next->sends_body, c.next->sends_body);
    EXPECT_EQ(next->sends_token, c.next->sends_token);
  }
}

// The refusal depends on the method alone: it holds on the same origin, in both scopes, with a
// body or without one.
TEST(RedirectRule, AWriteIsNeverTurnedIntoAGet) {
  // A calendar POST redirected by a 303 on the cloud's own origin became a GET of the event
  // list, whose answer was taken for the saved event: no event was made.
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
    // Without a body nothing could leak, yet a DELETE answered by 302 must still be refused, as it
    // could only go on as another request.
    for (const bool body : {true, false}) {
      const RequestHop write{"https://api.example/a", method, body, true};
      for (const long status : {301L, 302L, 303L}) {
        for (const auto scope : {RedirectScope::SameOrigin, RedirectScope::AnyOrigin}) {
          SCOPED_TRACE(::testing::Message() << method << " body " << body << " " << status);
          EXPECT_EQ(follow_redirect(write, status, "https://api.example/b", scope), std::nullopt);
        }
      }
      // By HTTP's definition 307 and 308 keep the method and the body, so a write may be repeated
      // as it was.
      for (const long status : {307L, 308L}) {
        const auto next =
            follow_redirect(write, status, "https://api.example/b", RedirectScope::SameOrigin);
        ASSERT_TRUE(next.has_value()) << method << " " << status;
        EXPECT_EQ(next->method, method);
        // A write without a body must not gain one, nor one with a body lose it.
        EXPECT_EQ(next->sends_body, body);
      }
    }
  }
}

// Here the origin decides before anything else: even a GET without a body, or a step up from http
// to https, is refused when the origin changes.
TEST(RedirectRule, SameOriginScopeRefusesEveryOtherOrigin) {
  // The cloud's token exchange, turned into a GET by a 303, took its token from wherever the
  // redirect pointed.
  struct Case {
    const char* label;
    RequestHop from;
    long status;
    std::string target;
    bool followed;
  };
  const RequestHop get{"https://api.example/a", "GET", false, true};
  // This POST carries no token, unlike the GET above, so the followed rows cover both values of
  // `sends_token`.
  const RequestHop post{"https://api.example/a", "POST", true, false};
  const Case cases[] = {
      {"another host", get, 302, "https://cdn.example/a", false},
      {"another port", get, 301, "https://api.example:8443/a", false},
      {"http to https", RequestHop{"http://api.example/a", "GET", false, true}, 302,
       "https://api.example/a", false},
      {"another IPv6 zone", RequestHop{"http://[fe80::1%25eth0]/a", "GET", false, true}, 302,
       "http://[fe80::1%25eth1]/a", false},
      {"a POST elsewhere by 303", post, 303, "https://evil.example/token", false},
      {"a POST elsewhere by 301", post, 301, "https://evil.example/token", false},
      {"a POST elsewhere by 302", post, 302, "https://evil.example/token", false},
      {"a GET elsewhere by 303", get, 303, "https://evil.example/token", false},
      {"a POST elsewhere by 307", post, 307, "https://evil.example/token", false},
      {"the same origin", get, 302, "https://API.example:443/b", true},
      {"307 on the same origin", post, 307, "https://api.example/b", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto next = follow_redirect(c.from, c.status, c.target, RedirectScope::SameOrigin);
    // A mismatch does not end the test, so the remaining rows still run; the `if` below guards the
    // dereference.
    EXPECT_EQ(next.has_value(), c.followed);
    if (next) {
      // Within the origin the rule is that of any other scope.
      const auto anywhere = follow_redirect(c.from, c.status, c.target, RedirectScope::AnyOrigin);
      ASSERT_TRUE(anywhere.has_value());
      EXPECT_EQ(next->url, anywhere->url);
      EXPECT_EQ(next->method, anywhere->method);
      EXPECT_EQ(next->sends_body, anywhere->sends_body);
      // Measured against the starting hop: staying on the origin neither drops a token nor adds
      // one. The GET row keeps true, the 307 row keeps false.
      EXPECT_EQ(next->sends_token, c.from.sends_token);
    }
  }
}

}  // namespace
}  // namespace mirvak
