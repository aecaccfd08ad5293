/*
 * Checks what is sent to search court decisions and to open one of them, and what is made of the
 * answer. The search body and the detail path are results that hold either the built value or a
 * refusal with a fixed message, so those tests compare both outcomes. Reading a detail answer has
 * no refusal: whatever is missing or of the wrong type ends as an empty text or falls back to the
 * next source.
 */
#include "account/court_decisions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace mirvak {
namespace {

TEST(DecisionSearchBody, TrimsTheQueryAndNeedsThreeCharacters) {
  struct Case {
    const char* label;
    std::string query;
    std::optional<std::string> soru;  // nullopt: refused
  };
  // The limit counts characters after trimming, not bytes: "çğ" takes four bytes but is refused,
  // while "çğü" passes. Trimming covers Unicode white space too, here the no-break space (C2 A0)
  // and the em space (E2 80 83).
  const Case cases[] = {
      {"two letters inside spaces", "  ab  ", std::nullopt},
      {"empty", "", std::nullopt},
      {"white space only", " \t\n\xC2\xA0 ", std::nullopt},
      {"two Turkish letters, four bytes", "çğ", std::nullopt},
      {"three Turkish letters, six bytes", "çğü", "çğü"},
      {"trimmed of every kind of white space", "\xE2\x80\x83 kira tespiti\t\n", "kira tespiti"},
      {"inner spaces stay", "a  b", "a  b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto body = decision_search_body(c.query, std::nullopt, std::nullopt);
    // This has to stop the test on a mismatch, since the branches below dereference c.soru or read
    // the error on the strength of it.
    ASSERT_EQ(body.has_value(), c.soru.has_value());
    if (body) {
      EXPECT_EQ(body->dump(),
                Json({{"soru", *c.soru}, {"size", 20}, {"aramaTipi", "karar_arama"}}).dump());
    } else {
      EXPECT_EQ(body.error(), AppError::other("arama en az 3 karakter olmalı"));
    }
  }
}

TEST(DecisionSearchBody, WritesOnlyTheYearsGivenAfterTheFixedKeys) {
  struct Case {
    const char* label;
    std::optional<std::uint16_t> from;
    std::optional<std::uint16_t> to;
    const char* dates;  // the body's keys after "aramaTipi", as JSON text
  };
  // A year becomes the first of January as the start and the 31st of December as the end, so both
  // years are included whole. Years are written without padding or checking: 7 gives "7-01-01",
  // and 2020 to 2010 is not swapped.
  const Case cases[] = {
      {"none", std::nullopt, std::nullopt, ""},
      {"from only", 2015, std::nullopt, R"(,"kararTarihiBaslangic":"2015-01-01")"},
      {"to only", std::nullopt, 2020, R"(,"kararTarihiBitis":"2020-12-31")"},
      {"reversed range goes as it is", 2020, 2010,
       R"(,"kararTarihiBaslangic":"2020-01-01","kararTarihiBitis":"2010-12-31")"},
      {"no leading zeros", 7, 0,
       R"(,"kararTarihiBaslangic":"7-01-01","kararTarihiBitis":"0-12-31")"},
      {"largest year", 65535, 65535,
       R"(,"kararTarihiBaslangic":"65535-01-01","kararTarihiBitis":"65535-12-31")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto body = decision_search_body("tahliye", c.from, c.to);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(
        body->dump(),
        std::string(R"({"soru":"tahliye","size":20,"aramaTipi":"karar_arama")") + c.dates + "}");
  }
}

TEST(DecisionDetailPath, AcceptsOnlyAsciiLettersDigitsHyphensAndUnderscores) {
  struct Case {
    const char* id;
    const char* path;  // nullptr: refused
  };
  // The id goes into the path unescaped, so characters that could change the path are refused,
  // among them the slash, the dot, the question mark and the percent sign. An empty id contains
  // none of these and passes, which leaves two slashes in a row.
  const Case cases[] = {
      {"9f3A-12_b", "/api/AI/court-decisions/9f3A-12_b/detail"},
      {"", "/api/AI/court-decisions//detail"},
      {"12/34", nullptr},
      {"a b", nullptr},
      {"ç1", nullptr},
      {"..", nullptr},
      {"a?b", nullptr},
      {"a%2Fb", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto path = decision_detail_path(c.id);
    ASSERT_EQ(path.has_value(), c.path != nullptr);
    if (path) {
      EXPECT_EQ(*path, c.path);
    } else {
      EXPECT_EQ(path.error(), AppError::other("geçersiz karar kimliği"));
    }
  }
}

TEST(DecisionDetailFromAnswer, TakesTheReadyCitationOrBuildsOneFromTheParts) {
  struct Case {
    const char* label;
    const char* answer;
    const char* citation;
  };
  // A top-level citationFormat decides by being present: null there still hides the decision's own
  // "Y", and the parts are used instead. A ready citation that is an empty text is kept as it is.
  // The parts are joined with " · " in a fixed order, daire, esasNo, then kararTarihi, whatever
  // their order in the JSON, and values that are not texts are skipped.
  const Case cases[] = {
      {"top level wins", R"({"citationFormat":"X","decisionDetail":{"citationFormat":"Y"}})", "X"},
      {"the decision's own", R"({"decisionDetail":{"citationFormat":"Y","daire":"D"}})", "Y"},
      {"top-level null hides the decision's own",
       R"({"citationFormat":null,"decisionDetail":{"citationFormat":"Y","daire":"D"}})", "D"},
      {"decision's own not a text", R"({"decisionDetail":{"citationFormat":5,"daire":"D"}})", "D"},
      {"parts; a number is left out",
       R"({"decisionDetail":{"kararTarihi":"01.02.2021","kararNo":5,"esasNo":"2020/1",)"
       R"("daire":"3. Hukuk Dairesi"}})",
       "3. Hukuk Dairesi · 2020/1 · 01.02.2021"},
      {"an empty text is a part", R"({"decisionDetail":{"daire":"","esasNo":"2020/1"}})",
       " · 2020/1"},
      {"no parts", R"({"decisionDetail":{"daire":null}})", ""},
      {"empty ready citation", R"({"citationFormat":"","decisionDetail":{"daire":"D"}})", ""},
      {"decision not an object", R"({"decisionDetail":["D"]})", ""},
      {"null answer", "null", ""},
      {"neither key", R"({"id":"x"})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The id comes from the argument: the last case carries "id":"x" and still yields "k-1".
    const DecisionDetail detail = decision_detail_from_answer("k-1", Json::parse(c.answer));
    EXPECT_EQ(detail.citation, c.citation);
    EXPECT_EQ(detail.id, "k-1");
  }
}

TEST(DecisionDetailFromAnswer, TurnsTheDecisionHtmlIntoText) {
  // The first closing p becomes the line break, and the one after "Karar" leaves nothing because
  // the ends are trimmed.
  const Json answer = Json::parse(
      R"({"decisionDetail":{"html":"<p>Davacı &ouml;dedi.</p><p>Karar</p>","daire":"D"}})");
  EXPECT_EQ(decision_detail_from_answer("abc", answer),
            (DecisionDetail{"abc", "D", "Davacı ödedi.\nKarar"}));

  // A number as html, html outside decisionDetail and an array as the answer each give an empty
  // text, not an error.
  for (const char* no_text : {R"({"decisionDetail":{"html":7}})", R"({"html":"<p>x</p>"})", "[]"}) {
    SCOPED_TRACE(no_text);
    EXPECT_EQ(decision_detail_from_answer("abc", Json::parse(no_text)).text, "");
  }
}

}  // namespace
}  // namespace mirvak
