/*
 * Runs JSON source text through with_lone_surrogates_replaced and then through the parser, because
 * the repair is done on the undecoded text while its purpose shows only in the decoded value.
 * Unpaired surrogate escapes and ill-formed UTF-8 must come out as U+FFFD, and everything else
 * must keep its meaning. Text that is broken as JSON must stay broken: the repair covers
 * characters, not syntax.
 */
#include "base/json_text.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "base/utf8.h"

namespace mirvak {
namespace {

TEST(JsonText, HalvesOfSurrogatePairsAndIllFormedBytesBecomeTheReplacementCharacter) {
  struct Case {
    const char* label;
    std::string text;
    std::string expected_value;  // UTF-8 of the string the reader then gives
  };
  // ED may not be followed by A0 in UTF-8, so ED A0 BD is three ill-formed parts and gives three
  // replacements. A lone C5 before the closing quote gives one, and the quote must survive or the
  // string would never end.
  const Case cases[] = {
      {"a whole pair stays", R"("\ud83d\ude00 dava")", "\xF0\x9F\x98\x80 dava"},
      {"upper-case hex digits", R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {"a high half at the end", R"("Kira \ud83d")", "Kira \xEF\xBF\xBD"},
      {"a high half before a letter", R"("\ud83dx")",
       "\xEF\xBF\xBD"
       "x"},
      {"two high halves", R"("\ud83d\ud83d\ude00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"a low half alone", R"("a\ude00b")",
       "a\xEF\xBF\xBD"
       "b"},
      {"a high half before another escape", R"("\ud83d\n")", "\xEF\xBF\xBD\n"},
      {"an escaped backslash before u is no escape", R"("\\ud83d")", "\\ud83d"},
      {"ordinary escapes stay", R"("\u00e7\"\\\/\t")", "\xC3\xA7\"\\/\t"},
      // One replacement per maximal ill-formed part, as the Unicode standard recommends.
      {"an encoded surrogate in raw bytes",
       "\"a\xED\xA0\xBD"
       "b\"",
       "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
       "b"},
      {"a cut multi-byte character", "\"\xC5\"", "\xEF\xBF\xBD"},
      {"Turkish letters stay", "\"I\xC4\xB1\xC4\xB0i \xC5\x9F\"", "I\xC4\xB1\xC4\xB0i \xC5\x9F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The last argument turns exceptions off: a parse error comes back as a discarded value, which
    // the next check reports together with the repaired text.
    const Json value = Json::parse(with_lone_surrogates_replaced(c.text), nullptr, false);
    ASSERT_TRUE(value.is_string()) << with_lone_surrogates_replaced(c.text);
    EXPECT_EQ(value.get<std::string>(), c.expected_value);
  }
}

TEST(JsonText, ObjectsKeepTheirShapeAndMalformedTextStaysUnreadable) {
  const Json message = Json::parse(
      with_lone_surrogates_replaced(
          R"({"command":"masking_commit","args":{"request":{"conversationId":null,"text":"\ud83d"}}})"),
      nullptr, false);
  // operator[] on a const object does not add a missing key, so the lookups below need an object
  // that really has these members.
  ASSERT_TRUE(message.is_object());
  EXPECT_EQ(message["args"]["request"]["text"], "\xEF\xBF\xBD");
  EXPECT_TRUE(message["args"]["request"]["conversationId"].is_null());

  // These cover an escape with too few digits, a string without an end, a member without a value,
  // and a text that stops right after a backslash, where there is no next byte to look at.
  for (const char* broken : {R"("\u12")", R"("abc)", R"({"a":})", "\"\\"}) {
    SCOPED_TRACE(broken);
    EXPECT_TRUE(Json::parse(with_lone_surrogates_replaced(broken), nullptr, false).is_discarded());
  }
}

TEST(JsonText, ABackslashNeverSplitsACharacter) {
  // A backslash kept the one byte after it as an escape even when that byte began a longer
  // character ("\é"), so the rest of the character was left as ill-formed bytes.
  struct Case {
    const char* label;
    std::string text;
    std::string cleaned;
    // Valid UTF-8 is not yet valid JSON: a backslash before é is no JSON escape, so the cleaned
    // text is still refused. Only the doubled backslash, itself a complete escape, leaves é as an
    // ordinary letter.
    bool readable;  // what the reader then makes of it
  };
  const Case cases[] = {
      {"before a two-byte letter", "\"\\\xC3\xA9\"", "\"\\\xC3\xA9\"", false},
      {"before a four-byte character", "\"\\\xF0\x9F\x98\x80\"", "\"\\\xF0\x9F\x98\x80\"", false},
      {"before a cut character", "\"\\\xC3\"", "\"\\\xEF\xBF\xBD\"", false},
      {"before a stray continuation byte", "\"\\\xA9x\"",
       "\"\\\xEF\xBF\xBD"
       "x\"",
       false},
      {"at the end", "\"a\\", "\"a\\", false},
      {"an escaped backslash before a letter", "\"\\\\\xC3\xA9\"", "\"\\\\\xC3\xA9\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string cleaned = with_lone_surrogates_replaced(c.text);
    EXPECT_EQ(cleaned, c.cleaned);
    EXPECT_TRUE(is_valid_utf8(cleaned));
    EXPECT_EQ(!Json::parse(cleaned, nullptr, false).is_discarded(), c.readable);
  }
}

}  // namespace
}  // namespace mirvak
