/*
 * Pins html_to_text through tables of input and expected text, which expect_cases runs one by one.
 * The cases show the order of the work: tags are removed before references are decoded, and white
 * space is collapsed last. The converter is a scanner, not an HTML parser, so several results
 * differ from what a browser would show.
 */
#include "account/html_to_text.h"

#include <gtest/gtest.h>

#include <string>

namespace mirvak {
namespace {

struct Case {
  const char* label;
  std::string html;
  std::string text;
};

void expect_cases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The html is added to the message because a failed comparison would otherwise print only the
    // two texts.
    EXPECT_EQ(html_to_text(c.html), c.text) << c.html;
  }
}

TEST(HtmlToText, BreaksLinesAtBrAndAtTheEndsOfBlocksOnly) {
  // A tag runs to the first > wherever it stands. The comment therefore ends at the > of its inner
  // p, leaving " -->b", and the img ends inside its quoted alt, leaving y">b.
  expect_cases({
      {"paragraphs", "<p>Bir</p><p>İki</p>", "Bir\nİki"},
      {"br in every spelling", "A<br>B<BR/>C<br />D</br>E", "A\nB\nC\nD\nE"},
      {"opening blocks write nothing", "<div>x<div>y</div></div>", "xy"},
      {"every closing block", "a</li>b</tr>c</h1>d</h2>e</h3>f</h4>g</DIV>h",
       "a\nb\nc\nd\ne\nf\ng\nh"},
      {"h5 is no block", "a</h5>b", "ab"},
      {"leading closing tags", "</p></p>x", "x"},
      {"slashes before the name", "a<//p>b", "a\nb"},
      {"a comment is a nameless tag", "a<!-- <p> -->b", "a -->b"},
      {"a tag ends at the first >", "a<img alt=\"x>y\">b", "ay\">b"},
  });
}

TEST(HtmlToText, DecodesTheKnownReferencesAndLeavesTheRestAsWritten) {
  // What cannot be decoded stays as written, so no input text is lost. 1114112 is 0x110000, one
  // past the last code point, and D800 is a surrogate. Decoding is a single pass: "&amp;lt;" gives
  // "&lt;" and stops there.
  expect_cases({
      {"named", "a &amp; b &lt;c&gt; &nbsp; d", "a & b <c> d"},
      {"quotes", "&quot;x&quot; &apos;y&apos;", "\"x\" 'y'"},
      {"Turkish letters", "&ouml;&Ouml;&uuml;&Uuml;&ccedil;&Ccedil;", "öÖüÜçÇ"},
      {"numeric forms", "&#252;&#xFC;&#XfC;&#+252;", "üüüü"},
      {"four-byte scalar", "&#x1F600;", "\xF0\x9F\x98\x80"},
      {"surrogate", "&#xD800;", "&#xD800;"},
      {"above the last scalar", "&#1114112;", "&#1114112;"},
      {"too long to be a reference", "&verylongname;", "&verylongname;"},
      {"unknown name", "&scedil;", "&scedil;"},
      {"names are case-sensitive", "&AMP;", "&AMP;"},
      {"no digits", "&#;&#x;&#+;", "&#;&#x;&#+;"},
      {"two signs", "&#++1;", "&#++1;"},
      {"hex digit in decimal", "&#1a;", "&#1a;"},
      {"no semicolon", "a &amp b", "a &amp b"},
      {"decoded text is not read again", "&amp;lt;", "&lt;"},
      {"reference to a tag character stays text", "&lt;p&gt;x", "<p>x"},
  });
}

TEST(HtmlToText, LeavesOutScriptAndStyleWithTheirContent) {
  // The < in "a<b" must not open a tag, so everything up to the matching end tag is skipped, or up
  // to the end of the input if there is none.
  expect_cases({
      {"script", "<script>if (a<b) x()</script>metin", "metin"},
      {"style in mixed case", "<STYLE>p{}</Style >metin", "metin"},
      {"unclosed style", "<style>p{}", ""},
      {"end tag without >", "a<script>x</script", "a"},
      {"text before survives", "Giriş<script type=\"t\">var s = '<p>';</script> son", "Giriş son"},
  });
}

TEST(HtmlToText, ReadsAngleBracketsOfPlainTextAsTags) {
  // In the first case "< 7 ve 8 >" goes as one tag, and the two spaces around it collapse into
  // one.
  expect_cases({
      {"between brackets", "5 < 7 ve 8 > 6", "5 6"},
      {"unclosed <", "5 < 7", "5"},
      {"unclosed tag drops the rest", "a</p>b<p", "a\nb"},
  });
}

TEST(HtmlToText, CollapsesWhiteSpaceAndBlankLines) {
  // At most one blank line survives: four line feeds become two. The no-break space literal is
  // split before b because b is a hex digit and would be read as part of the \xA0 escape.
  expect_cases({
      {"runs of blank lines", "a\n\n\n\nb", "a\n\nb"},
      {"tabs and spaces", "  a\t b  ", "a b"},
      {"carriage returns", "a\r\n\r\nb\r\n", "a\n\nb"},
      {"no-break space",
       "a\xC2\xA0\xC2\xA0"
       "b",
       "a b"},
      {"blank lines at the ends", "\n\n<p></p>x<br><br><br>", "x"},
      {"empty", "", ""},
  });
}

}  // namespace
}  // namespace mirvak
