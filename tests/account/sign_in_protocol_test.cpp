/*
 * Checks the steps of a browser sign-in without a network, in the order in which a sign-in meets
 * them: making the secrets, building the address to open, decoding a query, reading the target
 * from the raw request, classifying it and answering with a page. The tests feed each function
 * literal input instead of chaining the results, so a failure points at one step. Most
 * expectations sit in tables whose labels are traced on failure; only the secrets are random, and
 * those are checked by length, alphabet and freshness.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "account/form_urlencoded.h"
#include "account/loopback_callback.h"
#include "account/pkce.h"
#include "account/sign_in_url.h"

namespace mirvak {
namespace {

// Accepts the URL-safe Base64 alphabet without the "=" of padding. An empty text passes, so the
// caller checks the length separately.
bool is_base64url_text(std::string_view text) {
  for (const char ch : text) {
    const bool allowed = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                         (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
    if (!allowed) return false;
  }
  return true;
}

TEST(Pkce, ChallengeIsTheS256OfTheVerifier) {
  // RFC 7636, Appendix B.
  EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, PairHoldsFreshUrlSafeSecretsOfTheRightLengths) {
  // Verifiers and states share one set, and insert() reports false for a value already there. A
  // generator that returned a constant would therefore fail in the second round.
  std::set<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    auto pair = pkce_pair();
    ASSERT_TRUE(pair);
    const std::string verifier(pair->verifier.expose_text());
    // Base64 carries six bits a character, so 32 bytes need 43 characters without padding. The
    // challenge has the same length because a SHA-256 digest is also 32 bytes, while the 32
    // characters of the state can carry 24 bytes.
    EXPECT_EQ(verifier.size(), 43u);
    EXPECT_EQ(pair->challenge.size(), 43u);
    EXPECT_EQ(pair->state.size(), 32u);
    EXPECT_TRUE(is_base64url_text(verifier) && is_base64url_text(pair->state));
    EXPECT_EQ(pair->challenge, pkce_challenge(verifier));
    EXPECT_TRUE(seen.insert(verifier).second);
    EXPECT_TRUE(seen.insert(pair->state).second);
  }
}

TEST(SignInUrl, CarriesTheThreeKeysInOrderUnderTheNormalisedWebBase) {
  const std::string redirect = loopback_redirect_uri(49152);
  EXPECT_EQ(redirect, "http://127.0.0.1:49152/callback");
  // The redirect address is a value inside another query, so its ":" and "/" become %3A and %2F,
  // while "-" and "_" in the other two values stay as they are.
  const std::string query =
      "?challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"
      "&redirect_uri=http%3A%2F%2F127.0.0.1%3A49152%2Fcallback&state=st_at-e";
  struct Case {
    const char* label;
    std::string_view base;
    std::optional<std::string> url;  // nullopt: refused
  };
  // The rows fit a path that is appended to the base text before the whole address is normalised:
  // "/app/.." followed by "/auth/desktop" resolves to "/auth/desktop", whereas a base ending in
  // "/" keeps both slashes. Trimming or normalising the base first would change the slash row.
  const Case cases[] = {
      {"plain base", "https://web.example.com", "https://web.example.com/auth/desktop" + query},
      {"upper-case scheme and host are lowered", "HTTPS://Web.Example.COM",
       "https://web.example.com/auth/desktop" + query},
      {"default port dropped", "https://web.example.com:443",
       "https://web.example.com/auth/desktop" + query},
      {"other port kept", "http://127.0.0.1:8080", "http://127.0.0.1:8080/auth/desktop" + query},
      {"base with a path", "https://web.example.com/app",
       "https://web.example.com/app/auth/desktop" + query},
      {"base ending in a slash", "https://web.example.com/",
       "https://web.example.com//auth/desktop" + query},
      {"dot segments resolved", "https://web.example.com/app/..",
       "https://web.example.com/auth/desktop" + query},
      {"empty base", "", std::nullopt},
      {"no scheme", "web.example.com", std::nullopt},
      {"not a web page", "ftp://web.example.com", std::nullopt},
      {"script", "javascript:alert(1)//", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto url =
        sign_in_url(c.base, "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM", redirect, "st_at-e");
    if (c.url) {
      ASSERT_TRUE(url) << url.error().text();
      EXPECT_EQ(*url, *c.url);
    } else {
      // The error quotes the base exactly as it was given, not a normalised form, and for an empty
      // base the message ends after the colon and space.
      ASSERT_FALSE(url);
      EXPECT_EQ(url.error(), AppError::other("geçersiz web adresi: " + std::string(c.base)));
    }
  }
}

TEST(FormUrlencoded, DecodesQueriesAsBrowsersWriteThem) {
  using Pairs = std::vector<QueryPair>;
  struct Case {
    const char* label;
    std::string_view query;
    Pairs pairs;
  };
  // Pairs are split before anything is decoded, so an escaped "=" stays inside its value. A plus
  // must become a space before escapes are decoded: in "a+b%20c%2B%3D" the reverse order would
  // turn %2B into "+" and then into a space. An escape with wrong or too few digits is kept as
  // text, and a lone %C5, the first half of a two-byte character, becomes U+FFFD.
  const Case cases[] = {
      {"empty", "", {}},
      {"two pairs", "a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"empty pieces skipped", "&&a=1&", {{"a", "1"}}},
      {"no equals sign", "flag&x=", {{"flag", ""}, {"x", ""}}},
      {"only the first equals splits", "a=b=c", {{"a", "b=c"}}},
      {"plus and escapes", "q=a+b%20c%2B%3D", {{"q", "a b c+="}}},
      {"broken escapes stay", "q=%zz%4", {{"q", "%zz%4"}}},
      {"escaped Turkish text", "ad=%C5%9Fahin", {{"ad", "şahin"}}},
      {"ill-formed UTF-8 replaced", "q=%C5", {{"q", "\xEF\xBF\xBD"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(form_urldecode(c.query), c.pairs);
  }
}

TEST(LoopbackRequest, TargetIsTakenOnlyFromAGetRequestLine) {
  struct Case {
    const char* label;
    std::string request;
    // An empty target stands for every refused request; there is no separate error to check.
    std::string target;
  };
  // The target runs from the space after GET to the next space, the line end or the end of the
  // input, so a request without a version still yields one. The method is compared with its case,
  // as HTTP methods are case-sensitive.
  const Case cases[] = {
      {"browser GET", "GET /callback?code=a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
       "/callback?code=a"},
      {"line feed only", "GET /a HTTP/1.1\nHost: x\n\n", "/a"},
      {"no version, no line end", "GET /callback?code=a", "/callback?code=a"},
      {"POST", "POST /callback?code=a&state=s HTTP/1.1\r\n\r\n", ""},
      {"HEAD", "HEAD /callback?code=a&state=s HTTP/1.1\r\n\r\n", ""},
      {"lower-case method", "get /callback?code=a&state=s HTTP/1.1\r\n\r\n", ""},
      {"method only", "GET", ""},
      {"nothing", "", ""},
      {"bytes that are not UTF-8", "GET /caf\xff HTTP/1.1\r\n\r\n", "/caf\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The span only borrows the bytes of c.request, which the table keeps alive for the whole
    // loop.
    EXPECT_EQ(loopback_request_target(std::span(
                  reinterpret_cast<const std::uint8_t*>(c.request.data()), c.request.size())),
              c.target);
  }
}

TEST(LoopbackCallback, ClassifiesTargetsByPathStateCodeAndError) {
  using Kind = LoopbackCallback::Kind;
  struct Case {
    const char* label;
    std::string_view target;
    // nullopt means that the target is no sign-in callback at all, unlike Denied, which is a valid
    // callback without a code.
    std::optional<LoopbackCallback> callback;
  };
  // The path must equal "/callback" exactly once dot segments are resolved. A state must be
  // present, though it may be empty. A code must have text, while an error counts by its mere
  // presence and its own text is dropped, so "error=access_denied" and "error=" give the same
  // result. A code together with an error gives nullopt. The function receives the target alone,
  // so it hands the state back instead of comparing it.
  const Case cases[] = {
      {"code and state", "/callback?code=abc&state=xyz",
       LoopbackCallback{Kind::Code, "abc", "xyz"}},
      {"error and state", "/callback?error=access_denied&state=xyz",
       LoopbackCallback{Kind::Denied, "", "xyz"}},
      {"empty error", "/callback?state=xyz&error=", LoopbackCallback{Kind::Denied, "", "xyz"}},
      {"error without =", "/callback?error&state=xyz", LoopbackCallback{Kind::Denied, "", "xyz"}},
      {"empty state still counts", "/callback?state=&code=abc",
       LoopbackCallback{Kind::Code, "abc", ""}},
      {"first of a repeated key", "/callback?state=one&state=two&code=c&code=d",
       LoopbackCallback{Kind::Code, "c", "one"}},
      {"escapes and plus decoded", "/callback?code=a%20b+c&state=s%2Bt",
       LoopbackCallback{Kind::Code, "a b c", "s+t"}},
      {"invalid UTF-8 replaced", "/callback?code=%FF&state=s",
       LoopbackCallback{Kind::Code, "\xEF\xBF\xBD", "s"}},
      {"dot segments resolved", "/x/../callback?code=a&state=s",
       LoopbackCallback{Kind::Code, "a", "s"}},
      {"no state", "/callback?code=abc", std::nullopt},
      {"empty code", "/callback?code=&state=xyz", std::nullopt},
      {"code and error", "/callback?code=abc&error=x&state=xyz", std::nullopt},
      {"neither code nor error", "/callback?state=xyz", std::nullopt},
      {"trailing slash", "/callback/?code=a&state=s", std::nullopt},
      {"other case", "/Callback?code=a&state=s", std::nullopt},
      {"further segment", "/callback/x?code=a&state=s", std::nullopt},
      {"icon", "/favicon.ico", std::nullopt},
      // Its host text leaked on each such request.
      {"non-ASCII host before the path", "@\xC4\x9F.example/favicon.ico", std::nullopt},
      {"query in the fragment", "/callback#code=a&state=s", std::nullopt},
      {"empty target", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(parse_loopback_callback(c.target), c.callback);
  }
}

TEST(LoopbackResponse, EachPageIsSentWhole) {
  const std::string page_start =
      "<!doctype html><meta charset=utf-8><title>Mirvak AI Verovuzo</title><body "
      "style=\"font:15px system-ui;display:grid;place-items:center;height:90vh;color:#0f3433\"><p>";
  struct Case {
    LoopbackAnswer answer;
    std::string status;
    std::string message;
  };
  // Denied and SignedIn share the status 200 and differ only in their message. NotFound has no
  // message but still gets the full page with an empty paragraph.
  const Case cases[] = {
      {LoopbackAnswer::NotFound, "404 Not Found", ""},
      {LoopbackAnswer::Denied, "200 OK", "Giriş iptal edildi. Bu sekmeyi kapatabilirsiniz."},
      {LoopbackAnswer::SignedIn, "200 OK",
       "Giriş tamamlandı. Mirvak AI Verovuzo'ya dönebilir, bu sekmeyi kapatabilirsiniz."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status + " " + c.message);
    // size() counts bytes, which is what Content-Length needs: "ş" and "ı" take two each in UTF-8,
    // so a count of characters would announce too little and cut off the end of the page.
    const std::string page = page_start + c.message + "</p>";
    EXPECT_EQ(loopback_response(c.answer),
              "HTTP/1.1 " + c.status +
                  "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  std::to_string(page.size()) +
                  "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page);
  }
}

}  // namespace
}  // namespace mirvak
