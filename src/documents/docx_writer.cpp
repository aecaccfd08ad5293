// A minimal WordprocessingML package:
//   [Content_Types].xml            the content type of each part
//   _rels/.rels                    points at the main document
//   word/document.xml              the body: one w:p > w:r > w:t per line, then the one section
//                                  (A4 portrait, 2.5 cm margins)
//   word/_rels/document.xml.rels   points at the styles
//   word/styles.xml                default run fonts and size (12 pt) and the "Normal" style
// Paragraphs and runs carry no properties of their own. Without a section and a size a reader
// falls back to its own defaults (US Letter, 10 or 11 pt); documents for Turkish courts are A4.
#include <string>

#include "documents/document_writers.h"
#include "documents/lines.h"
#include "documents/xml_writer.h"
#include "documents/zip_archive.h"

namespace mirvak {
namespace {

constexpr std::string_view kWordNamespace =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kRunFont = "Times New Roman";
// In half-points: 12 pt.
constexpr std::string_view kRunSize = "24";
// In twentieths of a point: A4 (210 x 297 mm), margins of 2.5 cm, header and footer 1.25 cm
// from the edge.
constexpr std::string_view kPageWidth = "11906";
constexpr std::string_view kPageHeight = "16838";
constexpr std::string_view kPageMargin = "1417";
constexpr std::string_view kHeaderFooterDistance = "708";
// zlib's default level.
constexpr int kDeflateLevel = 6;

std::string content_types_xml() {
  XmlWriter xml;
  xml.start("Types", {{"xmlns", "http://schemas.openxmlformats.org/package/2006/content-types"}});
  xml.empty("Default",
            {{"Extension", "rels"},
             {"ContentType", "application/vnd.openxmlformats-package.relationships+xml"}});
  xml.empty("Default", {{"Extension", "xml"}, {"ContentType", "application/xml"}});
  xml.empty("Override",
            {{"PartName", "/word/document.xml"},
             {"ContentType",
              "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"}});
  xml.empty("Override",
            {{"PartName", "/word/styles.xml"},
             {"ContentType",
              "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"}});
  return std::move(xml).finish();
}

std::string relationships_xml(std::string_view type, std::string_view target) {
  XmlWriter xml;
  xml.start("Relationships", {{"xmlns", kRelationshipsNamespace}});
  xml.empty("Relationship", {{"Id", "rId1"}, {"Type", type}, {"Target", target}});
  return std::move(xml).finish();
}

std::string styles_xml() {
  XmlWriter xml;
  xml.start("w:styles", {{"xmlns:w", kWordNamespace}});
  xml.start("w:docDefaults");
  xml.start("w:rPrDefault");
  xml.start("w:rPr");
  xml.empty("w:rFonts", {{"w:ascii", kRunFont}, {"w:hAnsi", kRunFont}, {"w:cs", kRunFont}});
  xml.empty("w:sz", {{"w:val", kRunSize}});
  xml.empty("w:szCs", {{"w:val", kRunSize}});
  xml.end();
  xml.end();
  xml.empty("w:pPrDefault");
  xml.end();
  xml.start("w:style", {{"w:type", "paragraph"}, {"w:default", "1"}, {"w:styleId", "Normal"}});
  xml.empty("w:name", {{"w:val", "Normal"}});
  xml.empty("w:qFormat");
  xml.end();
  return std::move(xml).finish();
}

std::string document_xml(std::string_view content) {
  XmlWriter xml;
  xml.start("w:document", {{"xmlns:w", kWordNamespace}});
  xml.start("w:body");
  for (const std::string& line : split_lines(xml_safe_text(content))) {
    xml.start("w:p");
    xml.start("w:r");
    xml.start("w:t", {{"xml:space", "preserve"}});
    xml.text(line);
    xml.end();
    xml.end();
    xml.end();
  }
  xml.start("w:sectPr");
  xml.empty("w:pgSz", {{"w:w", kPageWidth}, {"w:h", kPageHeight}});
  xml.empty("w:pgMar", {{"w:top", kPageMargin},
                        {"w:right", kPageMargin},
                        {"w:bottom", kPageMargin},
                        {"w:left", kPageMargin},
                        {"w:header", kHeaderFooterDistance},
                        {"w:footer", kHeaderFooterDistance},
                        {"w:gutter", "0"}});
  return std::move(xml).finish();
}

}  // namespace

Result<std::vector<std::uint8_t>> write_docx(std::string_view title, std::string_view content) {
  const auto failed = [title](const AppError& error) {
    return AppError::other(std::string(title) +
                           ": Word belgesi yazılamadı: " + app_error_message(error));
  };
  auto writer = ZipWriter::create();
  if (!writer) return failed(writer.error());
  const std::pair<std::string_view, std::string> parts[] = {
      {"[Content_Types].xml", content_types_xml()},
      {"_rels/.rels",
       relationships_xml(
           "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
           "word/document.xml")},
      {"word/document.xml", document_xml(content)},
      {"word/_rels/document.xml.rels",
       relationships_xml(
           "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles",
           "styles.xml")},
      {"word/styles.xml", styles_xml()},
  };
  for (const auto& [name, xml] : parts) {
    if (auto added = writer->add(name, xml, kDeflateLevel); !added) return failed(added.error());
  }
  auto bytes = writer->finish();
  if (!bytes) return failed(bytes.error());
  return bytes;
}

}  // namespace mirvak
