/*
 * Feeds small hand-made DOCX, UDF and EYP packages to the readers and compares the raw text, or
 * the exact error, before the cleaning that extract_text adds. An EYP package is an archive of
 * further documents: its entries are picked, put in order with the cover letter first, and each is
 * read by its own kind. A package inside a package is read one level deeper, and that depth is the
 * last argument of extract_raw_text.
 */
#include "documents/package_readers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "documents/extract_text.h"
#include "documents/fixtures.h"
#include "documents/zip_archive.h"

namespace mirvak {
namespace {

using testing::bytes_of;
using testing::make_docx;
using testing::make_udf;
using testing::make_udf_with_xml;
using testing::make_zip;

// Expected: the raw text, or the error it must fail with.
struct Expected {
  // Exactly one of the two is set, which text() and error() below take care of. expect_raw reads
  // the error without a check when there is no text, so an Expected with neither must not be
  // built. An empty string still counts as a text.
  std::optional<std::string> text;
  std::optional<AppError> error;
};
Expected text(std::string value) { return {std::move(value), std::nullopt}; }
Expected error(AppError value) { return {std::nullopt, std::move(value)}; }

// Depth 0 stands for a file that is not inside another package. None of these inputs may need OCR.
void expect_raw(const testing::Bytes& bytes, std::string_view name, const Expected& expected) {
  auto got = extract_raw_text(bytes, name, 0);
  if (expected.text) {
    ASSERT_TRUE(got.has_value()) << app_error_message(got.error());
    EXPECT_EQ(got->text, *expected.text);
    EXPECT_FALSE(got->used_ocr);
  } else {
    ASSERT_FALSE(got.has_value()) << got->text;
    EXPECT_EQ(got.error(), *expected.error);
  }
}

TEST(DocxReader, ReadsTextElementsParagraphsBreaksAndTabs) {
  struct Case {
    const char* label;
    std::string body;
    Expected expected;
  };
  // The short and the long form of an empty element differ here. After "bir" and its line feed,
  // the short empty paragraph adds nothing and the one with start and end tags adds a line feed,
  // hence "bir\n\niki\n". For breaks it is the reverse: only the short form counts, hence
  // "a\nbc\n".
  const Case cases[] = {
      {"blanks at both ends of a text are kept",
       "<w:p><w:r><w:t xml:space=\"preserve\">  Sayın Mahkeme  </w:t></w:r></w:p>",
       text("  Sayın Mahkeme  \n")},
      {"an empty tab element puts a tab between two texts",
       "<w:p><w:r><w:t>Esas</w:t><w:tab/><w:t>2024/15</w:t></w:r></w:p>", text("Esas\t2024/15\n")},
      {"each paragraph end adds a line feed, an empty paragraph adds nothing",
       "<w:p><w:r><w:t>bir</w:t></w:r></w:p><w:p/><w:p></w:p><w:p><w:r><w:t>iki</w:t></w:r></w:p>",
       text("bir\n\niki\n")},
      {"an empty break element adds a line feed, a break with start and end tags nothing",
       "<w:p><w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:br></w:br><w:t>c</w:t></w:r></w:p>",
       text("a\nbc\n")},
      {"predefined entities and character references are resolved",
       "<w:p><w:r><w:t>A &amp; B &lt;C&gt; &quot;D&quot; &apos;E&apos; "
       "&#350;&#x131;k</w:t></w:r></w:p>",
       text("A & B <C> \"D\" 'E' Şık\n")},
      {"text outside w:t is skipped",
       "<w:p><w:pPr><w:pStyle w:val=\"Baslik\"/></w:pPr><w:r><w:instrText>PAGE</w:instrText>"
       "<w:t>görünen</w:t></w:r></w:p>",
       text("görünen\n")},
      {"CDATA sections are skipped", "<w:p><w:r><w:t><![CDATA[gizli]]>açık</w:t></w:r></w:p>",
       text("açık\n")},
      {"an undefined named entity in a text cannot be resolved",
       "<w:p><w:r><w:t>a&nbsp;b</w:t></w:r></w:p>",
       error(AppError::other("Word metni çözülemedi"))},
      {"a malformed character reference cannot be resolved",
       "<w:p><w:r><w:t>a&#xZZ;b</w:t></w:r></w:p>",
       error(AppError::other("Word metni çözülemedi"))},
      {"a mismatched end tag is malformed XML", "<w:p><w:r><w:t>a</w:r></w:t></w:p>",
       error(AppError::other("Word belgesi bozuk"))},
      {"an unclosed element is malformed XML", "<w:p><w:r><w:t>a</w:t></w:r>",
       error(AppError::other("Word belgesi bozuk"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    expect_raw(make_docx(c.body), "belge.docx", c.expected);
  }
}

TEST(DocxReader, RefusesPackagesWithoutAReadableDocumentPart) {
  struct Case {
    const char* label;
    testing::Bytes bytes;
    AppError error;
  };
  // An encrypted part is treated like a missing one and gets the same message. The name must match
  // in case. In the last case 0xC3 opens a two-byte character that 0x28 cannot complete, and this
  // is reported as an io error, unlike the others.
  const Case cases[] = {
      {"not a ZIP archive", bytes_of("PK but not really a zip file at all"),
       AppError::other("Word belgesi açılamadı")},
      {"no word/document.xml", make_zip({{"word/styles.xml", "<w:styles/>"}}),
       AppError::other("Word belgesinde metin yok")},
      {"the name differs in case", make_zip({{"Word/Document.xml", "<a/>"}}),
       AppError::other("Word belgesinde metin yok")},
      {"an encrypted document part",
       make_zip({{"word/document.xml", "<w:document/>", false, "parola"}}),
       AppError::other("Word belgesinde metin yok")},
      {"invalid UTF-8", make_zip({{"word/document.xml", "<w:t>\xC3\x28</w:t>"}}),
       AppError::io("word/document.xml geçerli UTF-8 değil")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    expect_raw(c.bytes, "belge.docx", error(c.error));
  }
}

TEST(DocxReader, DocumentWithoutTextIsNothingReadable) {
  // The raw text is a tab and a line feed, so it is not empty. Only the cleaning in extract_text
  // leaves nothing, which is why this test does not go through expect_raw.
  auto got = extract_text(make_docx("<w:p/><w:p><w:r><w:tab/></w:r></w:p>"), "bos.docx");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), AppError::other("belgede okunabilir metin bulunamadı"));
}

TEST(UdfReader, TakesTheCdataAfterContentOrUnescapesOneLevel) {
  struct Case {
    const char* label;
    testing::Bytes bytes;
    Expected expected;
  };
  // The content is searched for as plain text and not parsed, so missing end tags are no error
  // here, unlike in a Word document. The order of unescaping matters: "&amp;lt;" must end as
  // "&lt;". If the ampersand were undone first, the result would be unescaped a second time into a
  // bare "less than" sign. Numeric references stay as they are.
  const Case cases[] = {
      {"CDATA is taken as it stands, entities included",
       make_udf("Sayın &amp; Mahkeme\n<b>kalın değil</b>\n"),
       text("Sayın &amp; Mahkeme\n<b>kalın değil</b>\n")},
      {"CDATA without an end runs to the end of the text",
       make_udf_with_xml("<template><content><![CDATA[yarım metin"), text("yarım metin")},
      {"the first CDATA after <content> counts, even past </content>",
       make_udf_with_xml("<template><content>düz</content><x><![CDATA[sonraki]]></x></template>"),
       text("sonraki")},
      {"without CDATA one level of escapes is undone, &amp; last",
       make_udf_with_xml("<template><content>a &amp;lt; b &lt; c &gt; &quot;d&quot; &apos;e&apos; "
                         "&#350;</content></template>"),
       text("a &lt; b < c > \"d\" 'e' &#350;")},
      {"without </content> the text runs to the end",
       make_udf_with_xml("<template><content>sonsuz"), text("sonsuz")},
      {"no <content>", make_udf_with_xml("<template><contents>x</contents></template>"),
       error(AppError::other("UDF içeriği okunamadı"))},
      {"no content.xml", make_zip({{"icerik.xml", "<content>x</content>"}}),
       error(AppError::other("UDF içinde content.xml yok"))},
      {"an encrypted content.xml",
       make_zip({{"content.xml", "<content>x</content>", false, "parola"}}),
       error(AppError::other("UDF içinde content.xml yok"))},
      {"not a ZIP archive", bytes_of("<content>x</content>"),
       error(AppError::other("UDF dosyası açılamadı"))},
      {"invalid UTF-8", make_udf_with_xml("<content>\xFF</content>"),
       error(AppError::io("content.xml geçerli UTF-8 değil"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    expect_raw(c.bytes, "tutanak.udf", c.expected);
  }
}

TEST(EypReader, ReadsTheCoverLetterFirstThenByteWiseOrder) {
  const std::string cover_letter = testing::text_of(make_udf("Üst yazı metni\n"));
  const testing::Bytes package = make_zip({
      {"ek1.txt", "  birinci ek \n"},
      {"Ek0.txt", "sıfırıncı ek"},
      {"ekler/", ""},
      {"ekler/UstYazi.udf", cover_letter},
      {"imza.xml", "<imza/>"},
  });
  auto got = extract_raw_text(package, "dosya.eyp", 0);
  ASSERT_TRUE(got.has_value()) << app_error_message(got.error());
  // "Ek0" comes before "ek1" because a capital E (0x45) is below a small e (0x65). The folder
  // entry and the XML file leave no trace. Each part is trimmed, one blank line separates the
  // parts, and the heading drops the folder from the entry's name.
  EXPECT_EQ(got->text,
            "── UstYazi.udf ──\nÜst yazı metni\n\n"
            "── Ek0.txt ──\nsıfırıncı ek\n\n"
            "── ek1.txt ──\nbirinci ek");
  EXPECT_FALSE(got->used_ocr);
}

TEST(EypReader, ChoosesEntriesAndOrdersThem) {
  const auto package = make_zip({
      {"ek1.pdf", "x"},
      {"Ek0.pdf", "x"},
      {"klasor/", ""},
      {"ustyazi.udf", "x"},
      {"imza.xml", "x"},
      {"gizli.txt", "x", false, "parola"},
  });
  auto reader = ZipReader::open(package);
  ASSERT_TRUE(reader.has_value());
  // The names come back in archive order; sorting is a separate step. Folders, kinds that are not
  // read and encrypted entries are already left out.
  EXPECT_EQ(eyp_entry_names(*reader),
            (std::vector<std::string>{"ek1.pdf", "Ek0.pdf", "ustyazi.udf"}));

  struct Case {
    const char* a;
    const char* b;
    bool before;
  };
  // By bytes "ustyazi.udf" would come after "Ek0.pdf", so the first two pairs show the cover
  // letter rule, in both directions. A name is not before itself, as sorting requires of a strict
  // order.
  const Case cases[] = {
      {"ustyazi.udf", "Ek0.pdf", true},
      {"Ek0.pdf", "ustyazi.udf", false},
      {"USTYAZI.PDF", "a.pdf", true},
      // Full lower-casing: "İ" becomes "i" and a combining dot, so this is a cover letter too.
      {"USTYAZİ.PDF", "a.pdf", true},
      {"Ek0.pdf", "ek1.pdf", true},  // byte-wise: capitals first
      {"ek.pdf", "ek.pdf.txt", true},
      {"ek.pdf", "ek.pdf", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(eyp_entry_before(c.a, c.b), c.before);
  }
}

TEST(EypReader, ReportsFailedPartsInPlaceAndNestsTwoDeep) {
  const std::string inner = testing::text_of(make_zip({{"ic.txt", "en içteki"}}));
  const std::string middle =
      testing::text_of(make_zip({{"orta.txt", "ortadaki"}, {"paket/ic.eyp", inner}}));
  const auto outer = make_zip({
      {"dis.txt", "dıştaki"},
      {"alt/orta.eyp", middle},
      {"bozuk/karar.docx", "Word değil"},
  });
  auto got = extract_raw_text(outer, "dis.eyp", 0);
  ASSERT_TRUE(got.has_value()) << app_error_message(got.error());
  // The outer package is depth 0, orta.eyp depth 1 and ic.eyp depth 2, which is refused. A failed
  // part leaves a note and the rest is still read. Its heading keeps the full entry name, while a
  // part that was read shows only the last piece. The order goes by full names: "alt/", "bozuk/",
  // "dis.txt".
  EXPECT_EQ(got->text,
            "── orta.eyp ──\n"
            "── orta.txt ──\nortadaki\n\n"
            "── paket/ic.eyp ──\n[okunamadı: iç içe EYP paketi çok derin]\n\n"
            "── bozuk/karar.docx ──\n[okunamadı: Word belgesi açılamadı]\n\n"
            "── dis.txt ──\ndıştaki");
}

TEST(EypReader, RefusesPackagesWithNothingToRead) {
  struct Case {
    const char* label;
    testing::Bytes bytes;
    AppError error;
  };
  const Case cases[] = {
      {"only folders and other kinds", make_zip({{"a/", ""}, {"imza.xml", "x"}, {"b.p7s", "x"}}),
       AppError::other("EYP paketinde okunabilir belge yok")},
      {"not a ZIP archive", bytes_of("EYP değil"), AppError::other("EYP paketi açılamadı")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    expect_raw(c.bytes, "dosya.eyp", error(c.error));
  }
  // The package itself is readable, so depth 2 alone causes the refusal. expect_raw is fixed to
  // depth 0 and cannot be used here.
  auto deep = extract_raw_text(make_zip({{"a.txt", "x"}}), "dosya.eyp", 2);
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error(), AppError::other("iç içe EYP paketi çok derin"));
}

}  // namespace
}  // namespace mirvak
