/*
 * Builds the XML of a UDF document and packs it as the single entry of a ZIP archive in memory.
 * The whole text goes into one CDATA section, and paragraph elements after it point back into that
 * section by offset and length in UTF-16 units. Text and paragraph list therefore grow together in
 * one loop, from the same pieces. The XML then passes through ZipWriter in the order create, add,
 * finish.
 */
#include <string>

#include "base/replace_all.h"
#include "base/utf8.h"
#include "documents/document_writers.h"
#include "documents/lines.h"
#include "documents/zip_archive.h"

namespace mirvak {
namespace {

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

constexpr int kDeflateLevel = 6;

}  // namespace

std::string udf_content_xml(std::string_view content) {
  std::string cdata;
  std::string paragraphs;
  std::size_t offset = 0;
  for (const std::string& line : split_lines(xml_safe_text(content))) {
    // "]]>" would end the CDATA section early.
    const std::string piece = replace_all(line, "]]>", "]] >") + "\n";
    // Measured after the replacement and with the line break, because the offsets must match what
    // is written. The lines "Çay" and "ev" give offset 0 with length 4, then offset 4 with length
    // 3. A line "a]]>b" counts 7 units: one for the added space and one for the break.
    const std::size_t length = utf16_length(piece);
    if (!paragraphs.empty()) paragraphs += '\n';
    paragraphs +=
        "<paragraph Alignment=\"0\" LeftIndent=\"0.0\" RightIndent=\"0.0\"><content "
        "startOffset=\"" +
        std::to_string(offset) + "\" length=\"" + std::to_string(length) + "\" /></paragraph>";
    cdata += piece;
    offset += length;
  }
  std::string xml;
  xml.reserve(kHeader.size() + cdata.size() + paragraphs.size() + 1024);
  xml += kHeader;
  xml += "<content><![CDATA[";
  xml += cdata;
  xml += "]]></content>\n";
  xml += kProperties;
  xml += "\n<elements resolver=\"hvl-default\">\n";
  xml += paragraphs;
  xml += "\n</elements>\n";
  xml += kStyles;
  xml += "\n</template>";
  return xml;
}

Result<std::vector<std::uint8_t>> write_udf(std::string_view content) {
  // Io errors pass through unchanged, so the caller still sees their kind; others become Other
  // with a prefix.
  const auto failed = [](const AppError& error) {
    return error.kind() == AppError::Kind::Io ? error
                                              : AppError::other("UDF yazılamadı: " + error.text());
  };
  auto writer = ZipWriter::create();
  if (!writer) return failed(writer.error());
  if (auto added = writer->add("content.xml", udf_content_xml(content), kDeflateLevel); !added) {
    return failed(added.error());
  }
  auto bytes = writer->finish();
  if (!bytes) return failed(bytes.error());
  return bytes;
}

}  // namespace mirvak
