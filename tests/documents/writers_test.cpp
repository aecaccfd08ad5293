/*
 * Pins what the UDF and DOCX writers produce, from the cutting of text into lines to the finished
 * ZIP packages. UDF content is compared byte for byte with a fixed template, and its paragraph
 * offsets with numbers worked out by hand. Packages are written to a temporary directory, unpacked
 * with unzip and checked with xmllint, and their text is read back through the project's own
 * extraction. One test also converts a DOCX with LibreOffice and measures the resulting PDF with
 * the poppler tools, so those programs must be installed.
 */
#include <gtest/gtest.h>

#include <regex>

#include "documents/document_writers.h"
#include "documents/extract_text.h"
#include "documents/fixtures.h"
#include "documents/lines.h"
#include "support/temp_dir.h"

namespace mirvak {
namespace {

using testing::Bytes;

// The fixed texts of "content.xml", copied from the UDF template with their byte counts.
constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<template format_id=\"1.8\">\n";
constexpr std::string_view kProperties =
    "<properties><pageFormat mediaSizeName=\"1\" leftMargin=\"70.875\" rightMargin=\"70.875\" "
    "topMargin=\"56.7\" bottomMargin=\"56.7\" paperOrientation=\"1\" headerFOffset=\"20.0\" "
    "footerFOffset=\"20.0\" /></properties>";
constexpr std::string_view kStyles =
    "<styles><style name=\"default\" description=\"Geçerli\" family=\"Dialog\" size=\"12\" "
    "bold=\"false\" italic=\"false\" foreground=\"-13421773\" "
    "FONT_ATTRIBUTE_KEY=\"javax.swing.plaf.FontUIResource[family=Dialog,name=Dialog,style=plain,"
    "size=12]\" /><style name=\"hvl-default\" family=\"Times New Roman\" size=\"12\" "
    "description=\"Gövde\" /></styles>";

// Builds the element expected for one line. Both numbers count UTF-16 units of the CDATA text, and
// the length includes the line feed, so the next paragraph starts at start + length.
std::string paragraph(int start, int length) {
  return "<paragraph Alignment=\"0\" LeftIndent=\"0.0\" RightIndent=\"0.0\"><content "
         "startOffset=\"" +
         std::to_string(start) + "\" length=\"" + std::to_string(length) + "\" /></paragraph>";
}

// The entry `name` of the ZIP file at `path`, as the unzip tool reads it.
std::string unzip_entry(const testing::TempDir& dir, const std::filesystem::path& path,
                        const char* name) {
  // Every call in a test writes to the same file, so an entry is returned as a string before the
  // next one replaces it.
  const auto out = dir.path() / "entry.out";
  EXPECT_EQ(testing::run_tool({"unzip", "-p", path.string(), name}, out), 0);
  return testing::text_of(testing::read_file(out));
}

// Tells whether the XML is well formed, which is what an exit status of 0 from xmllint means here.
// No schema is given, so element names and their order are not checked.
bool xmllint_accepts(const testing::TempDir& dir, std::string_view xml) {
  const auto path = dir.path() / "check.xml";
  testing::write_file(path, testing::bytes_of(xml));
  return testing::run_tool({"xmllint", "--noout", path.string()}) == 0;
}

// ZIP fields are little-endian: the bytes 0x21 0x00 give 33. The caller makes sure that at + 1 is
// still inside the buffer.
std::uint16_t u16_at(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// A line feed closes a line instead of separating two, so "\n\n" gives two empty lines and not
// three. Empty text is the exception, giving one line although nothing closes it.
TEST(SplitLines, CutsAtLineFeedsAndKeepsAtLeastOneLine) {
  struct Case {
    const char* label;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"empty text is one empty line", "", {""}},
      {"CRLF and LF end lines alike", "a\r\nb", {"a", "b"}},
      {"LF", "a\nb", {"a", "b"}},
      {"a final line feed adds no line", "a\n", {"a"}},
      {"an empty middle line stays", "a\n\nb", {"a", "", "b"}},
      {"a lone carriage return stays inside its line", "a\rb\r", {"a\rb\r"}},
      {"only line feeds", "\n\n", {"", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(split_lines(c.text), c.lines);
  }
}

TEST(UdfWriter, WritesTheTemplateByteForByte) {
  // Guards the constants above against a slip in editing before they are used to build the
  // expected text. The sizes are UTF-8 bytes, so the ç of "Geçerli" counts two here, unlike in the
  // paragraph offsets.
  ASSERT_EQ(kHeader.size(), 67u);
  ASSERT_EQ(kProperties.size(), 198u);
  ASSERT_EQ(kStyles.size(), 325u);
  // Lengths in UTF-16 units: "Sayın Mahkeme\n" 14; "\tEk: ]] > işareti 😀\n" 21 (the emoji
  // counts two, the added blank one); "\n" 1; "Son\n" 4.
  const std::string expected =
      std::string(kHeader) +
      "<content><![CDATA[Sayın Mahkeme\n\tEk: ]] > işareti 😀\n\nSon\n]]></content>\n" +
      std::string(kProperties) + "\n<elements resolver=\"hvl-default\">\n" + paragraph(0, 14) +
      "\n" + paragraph(14, 21) + "\n" + paragraph(35, 1) + "\n" + paragraph(36, 4) +
      "\n</elements>\n" + std::string(kStyles) + "\n</template>";
  // The input differs from the expected text in three ways: CRLF becomes LF, "]]>" gets a blank so
  // that it cannot end the CDATA section, and the final line feed adds no fifth paragraph. The
  // offsets add up as 0 + 14 = 14, 14 + 21 = 35 and 35 + 1 = 36.
  EXPECT_EQ(udf_content_xml("Sayın Mahkeme\r\n\tEk: ]]> işareti 😀\n\nSon\n"), expected);
}

TEST(UdfWriter, ParagraphOffsetsCountUtf16UnitsOfEachPiece) {
  struct Case {
    const char* label;
    std::string content;
    std::string cdata;
    std::vector<std::pair<int, int>> paragraphs;  // start, length
  };
  // Offsets are measured on the text as written, after replacing and dropping characters. In
  // "x]]>y" the added blank makes the first length 7 with its line feed. In the last case a, DEL,
  // tab, b and the line feed make 5, while the two controls and U+FFFE are gone.
  const Case cases[] = {
      {"empty content", "", "\n", {{0, 1}}},
      {"CRLF", "a\r\nb", "a\nb\n", {{0, 2}, {2, 2}}},
      {"a final line feed", "a\n", "a\n", {{0, 2}}},
      {"an empty middle line", "a\n\nb", "a\n\nb\n", {{0, 2}, {2, 1}, {3, 2}}},
      {"the end of CDATA inside a line", "x]]>y\nz", "x]] >y\nz\n", {{0, 7}, {7, 2}}},
      {"a character above U+FFFF counts two, ğ one", "😀\nğ", "😀\nğ\n", {{0, 3}, {3, 2}}},
      {"a lone carriage return stays in its line", "a\rb", "a\rb\n", {{0, 4}}},
      {"form feed and vertical tab become line breaks",
       "a\fb\vc",
       "a\nb\nc\n",
       {{0, 2}, {2, 2}, {4, 2}}},
      {"other forbidden characters are dropped, DEL and tab stay",
       "a\x01\x1f\x7f\tb\xEF\xBF\xBE",
       "a\x7f\tb\n",
       {{0, 5}}},
  };
  // The pattern fixes the order and spacing of the attributes too; an element written differently
  // would be missing from the list and fail the comparison.
  const std::regex element("<content startOffset=\"(\\d+)\" length=\"(\\d+)\" />");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string xml = udf_content_xml(c.content);
    // Skips the 9 characters of the opening marker. The end is searched together with the closing
    // tag, so an unbroken "]]>" inside the text would show up in the comparison instead of cutting
    // it short.
    const std::size_t start = xml.find("<![CDATA[") + 9;
    EXPECT_EQ(xml.substr(start, xml.find("]]></content>") - start), c.cdata);
    std::vector<std::pair<int, int>> paragraphs;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element);
         it != std::sregex_iterator(); ++it) {
      paragraphs.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    }
    EXPECT_EQ(paragraphs, c.paragraphs);
  }
}

TEST(UdfWriter, PackageHoldsOnlyContentXmlDeflatedAndDated1980) {
  testing::TempDir dir;
  // Holds a form feed, a vertical tab and a forbidden control character, so the text read back at
  // the end has two line breaks and no trace of the third.
  const std::string content = "Dava dilekçesi\fEk listesi\x0b\x02Son";
  auto bytes = write_udf(content);
  ASSERT_TRUE(bytes.has_value());
  // The size check that follows protects the fixed offsets: the local header and name take 30 + 11
  // bytes, the end record another 22.
  const Bytes& zip = *bytes;
  // Local file header: signature, method (8: DEFLATE), DOS time 00:00:00 and date 1980-01-01.
  ASSERT_GT(zip.size(), 64u);
  EXPECT_EQ(testing::text_of(Bytes(zip.begin(), zip.begin() + 4)), "PK\x03\x04");
  EXPECT_EQ(u16_at(zip, 8), 8);
  EXPECT_EQ(u16_at(zip, 10), 0);
  // A DOS date keeps the years since 1980 from bit 9 up, the month from bit 5 and the day below:
  // 0, 1 and 1 give 33. A date taken from the clock could make two packages of the same content
  // differ.
  EXPECT_EQ(u16_at(zip, 12), (1 << 5) | 1);
  // The name follows the 30 fixed bytes of the header, and its length stands at offset 26.
  EXPECT_EQ(testing::text_of(Bytes(zip.begin() + 30, zip.begin() + 30 + u16_at(zip, 26))),
            "content.xml");
  // End of central directory: one entry, no comment.
  const std::size_t end = zip.size() - 22;
  // Without a comment the end record is exactly 22 bytes long, so it must begin 22 bytes before
  // the end of the file. Offset 10 in it holds the total number of entries, offset 20 the length
  // of the comment.
  EXPECT_EQ(testing::text_of(Bytes(zip.begin() + end, zip.begin() + end + 4)), "PK\x05\x06");
  EXPECT_EQ(u16_at(zip, end + 10), 1);
  EXPECT_EQ(u16_at(zip, end + 20), 0);

  const auto path = dir.path() / "belge.udf";
  testing::write_file(path, zip);
  const std::string xml = unzip_entry(dir, path, "content.xml");
  EXPECT_EQ(xml, udf_content_xml(content));
  EXPECT_TRUE(xmllint_accepts(dir, xml));

  // The same content gives the same bytes, and our reader gets the text back.
  auto again = write_udf(content);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, zip);
  auto read = extract_text(zip, "belge.udf");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->text, "Dava dilekçesi\nEk listesi\nSon");
}

TEST(DocxWriter, ReadsBackLineForLine) {
  struct Case {
    const char* label;
    std::string content;
    std::string raw;  // what our DOCX reader gives back
  };
  // The reader ends every paragraph with a line feed, so the raw text has one more than the
  // content. A carriage return written literally would come back as a line feed, because XML
  // parsers normalise it; the third case shows that it is kept apart.
  const Case cases[] = {
      {"Turkish letters, a blank line, tabs and leading blanks",
       "T.C.\nİSTANBUL ŞİŞLİ 2. AĞIR CEZA\n\n\tDavacı:\tÇağrı Işık\n    girintili & <özel> "
       "\"satır\"",
       "T.C.\nİSTANBUL ŞİŞLİ 2. AĞIR CEZA\n\n\tDavacı:\tÇağrı Işık\n    girintili & <özel> "
       "\"satır\"\n"},
      {"empty content is one empty paragraph", "", "\n"},
      {"a lone carriage return survives as a character", "a\rb", "a\rb\n"},
      {"form feed and vertical tab become paragraphs, other controls go",
       "Sayfa 1\fSayfa 2\vSon\x01\x1b satır", "Sayfa 1\nSayfa 2\nSon satır\n"},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto docx = write_docx("Dilekçe", c.content);
    ASSERT_TRUE(docx.has_value());
    auto raw = extract_raw_text(*docx, "dilekce.docx", 0);
    ASSERT_TRUE(raw.has_value()) << app_error_message(raw.error());
    EXPECT_EQ(raw->text, c.raw);
    EXPECT_FALSE(raw->used_ocr);

    // The directory is shared by all cases, and each overwrites the file of the one before.
    const auto path = dir.path() / "dilekce.docx";
    testing::write_file(path, *docx);
    EXPECT_TRUE(xmllint_accepts(dir, unzip_entry(dir, path, "word/document.xml")));
  }
}

TEST(DocxWriter, ALineOverTenMegabytesReadsBack) {
  // libxml2 refuses one text node over 10 MB unless told otherwise.
  std::string line;
  while (line.size() <= 11'000'000) line += "Davacı vekili Çağrı Işık dilekçesini sundu. ";
  // The line is over 11,000,000 bytes, past the limit whether a megabyte is 1000 x 1000 or 1024 x
  // 1024 bytes. It has no line feed, so it stays one paragraph.
  auto docx = write_docx("Uzun", line);
  ASSERT_TRUE(docx.has_value());
  auto raw = extract_raw_text(*docx, "uzun.docx", 0);
  ASSERT_TRUE(raw.has_value()) << app_error_message(raw.error());
  EXPECT_EQ(raw->text, line + "\n");
}

TEST(DocxWriter, SetsDefaultFontsSizeAndA4PageButNothingPerParagraph) {
  testing::TempDir dir;
  auto docx = write_docx("Başlık yazılmaz", "bir\n\n  iki");
  ASSERT_TRUE(docx.has_value());
  const auto path = dir.path() / "b.docx";
  testing::write_file(path, *docx);
  const std::string styles = unzip_entry(dir, path, "word/styles.xml");
  // Word counts font sizes in half points, so 24 means 12 pt; szCs is the same size for complex
  // scripts.
  EXPECT_NE(styles.find("<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" "
                        "w:hAnsi=\"Times New Roman\" w:cs=\"Times New Roman\"/><w:sz w:val=\"24\"/>"
                        "<w:szCs w:val=\"24\"/></w:rPr></w:rPrDefault>"),
            std::string::npos)
      << styles;
  EXPECT_TRUE(xmllint_accepts(dir, styles));
  // The paragraphs and runs have no properties; the one section at the end of the body sets
  // the page: A4 portrait, 2.5 cm margins.
  const std::string document = unzip_entry(dir, path, "word/document.xml");
  // Page measures are twentieths of a point: 11906 is 595.3 points, 16838 is 841.9 and the margin
  // 1417 is 70.85, or 2.5 cm. The preserve attribute keeps the two blanks before "iki", and the
  // empty line still gets a paragraph of its own.
  EXPECT_NE(document.find("<w:body><w:p><w:r><w:t xml:space=\"preserve\">bir</w:t></w:r></w:p>"
                          "<w:p><w:r><w:t xml:space=\"preserve\"></w:t></w:r></w:p>"
                          "<w:p><w:r><w:t xml:space=\"preserve\">  iki</w:t></w:r></w:p>"
                          "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" "
                          "w:right=\"1417\" w:bottom=\"1417\" w:left=\"1417\" w:header=\"708\" "
                          "w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body>"),
            std::string::npos)
      << document;
  // The title passed to write_docx must not turn up as text in the body.
  EXPECT_EQ(document.find("Başlık"), std::string::npos);
}

TEST(DocxWriter, OpensInLibreOfficeWithItsText) {
  testing::TempDir dir;
  const std::string content =
      "Sayın Mahkeme Başkanlığı'na\n\nDavacı: Çağrı Öğüt\n\tEk: İtiraz dilekçesi";
  auto docx = write_docx("Dilekçe", content);
  ASSERT_TRUE(docx.has_value());
  const auto path = dir.path() / "dilekce.docx";
  testing::write_file(path, *docx);
  // A profile and home of its own, so that no other LibreOffice run interferes.
  const std::string home = (dir.path() / "home").string();
  ASSERT_EQ(testing::run_tool({"env", "HOME=" + home, "soffice", "--headless", "--norestore",
                               "-env:UserInstallation=file://" + home + "/profile", "--convert-to",
                               "pdf", "--outdir", dir.path().string(), path.string()}),
            0);
  // LibreOffice names the result after the input, with the new extension, in the directory given
  // by --outdir.
  const auto pdf = dir.path() / "dilekce.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf));
  auto text = extract_text(testing::read_file(pdf), "dilekce.pdf");
  ASSERT_TRUE(text.has_value()) << app_error_message(text.error());
  // A PDF's text layer keeps neither blank lines nor tabs; pdftotext reads the same lines.
  EXPECT_EQ(text->text, "Sayın Mahkeme Başkanlığı'na\nDavacı: Çağrı Öğüt\nEk: İtiraz dilekçesi");
  EXPECT_FALSE(text->used_ocr);

  // LibreOffice laid it out on A4 (595.3 x 841.9 points; its own default is US Letter)...
  const auto info = dir.path() / "pdfinfo.out";
  ASSERT_EQ(testing::run_tool({"pdfinfo", pdf.string()}, info), 0);
  const std::string pages = testing::text_of(testing::read_file(info));
  EXPECT_TRUE(
      std::regex_search(pages, std::regex("Page size: +595\\.[0-9]+ x 841\\.[0-9]+ pts \\(A4\\)")))
      << pages;
  // ... in 12 pt type (its own default is 11 pt)...
  const auto fonts = dir.path() / "fonts.out";
  // Zoom 1 keeps the sizes in points; pdftohtml otherwise enlarges them.
  ASSERT_EQ(
      testing::run_tool({"pdftohtml", "-xml", "-i", "-zoom", "1", "-stdout", pdf.string()}, fonts),
      0);
  const std::string layout = testing::text_of(testing::read_file(fonts));
  // The match points into the searched string, so the tool's output is kept in a named variable
  // for as long as the match is used.
  std::smatch size;
  ASSERT_TRUE(std::regex_search(layout, size, std::regex("<fontspec [^>]*size=\"([0-9]+)\"")))
      << layout;
  EXPECT_EQ(size[1], "12") << layout;
  // ... with the first word 2.5 cm (70.9 points) from the left edge (its own
  // margin on Letter is an inch, 72 points).
  const auto boxes = dir.path() / "boxes.out";
  // Here the tool writes the file itself, unlike the calls above whose output is captured. The
  // -bbox option gives each word with its box in points, and -l 1 stops after the first page.
  ASSERT_EQ(testing::run_tool({"pdftotext", "-bbox", "-l", "1", pdf.string(), boxes.string()}), 0);
  const std::string words = testing::text_of(testing::read_file(boxes));
  std::smatch first;
  ASSERT_TRUE(
      std::regex_search(words, first, std::regex("<word xMin=\"([0-9.]+)\"[^>]*>Sayın</word>")))
      << words;
  // The tolerance is below the 1.1 points between 70.9 and 72, so an inch margin would still fail.
  EXPECT_NEAR(std::stod(first[1]), 70.9, 0.5);
}

}  // namespace
}  // namespace mirvak
