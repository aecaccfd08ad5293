// UDF: a ZIP package whose entry "content.xml" is
//   <?xml ...?><template format_id="..."><content><![CDATA[text]]></content>
//   <properties>...</properties><elements>...</elements><styles>...</styles></template>
// The text is read from the raw XML text, not through an XML parser: files written by other
// programs are often not well-formed.
#include <string>

#include "base/replace_all.h"
#include "base/utf8.h"
#include "documents/package_readers.h"
#include "documents/zip_archive.h"

namespace mirvak {
Result<ExtractedText> read_udf_text(std::span<const std::uint8_t> bytes, ExpansionBudget& budget) {
  auto package = ZipReader::open(bytes);
  if (!package) return AppError::other("UDF dosyası açılamadı");
  const auto index = package->find("content.xml");
  if (!index || !package->can_open(*index)) return AppError::other("UDF içinde content.xml yok");
  auto content = package->read(*index, budget);
  if (!content) return std::move(content).error();
  const std::string_view xml(reinterpret_cast<const char*>(content->data()), content->size());
  if (!is_valid_utf8(xml)) return AppError::io("content.xml geçerli UTF-8 değil");

  constexpr std::string_view kContentTag = "<content>";
  const std::size_t content_at = xml.find(kContentTag);
  if (content_at == std::string_view::npos) return AppError::other("UDF içeriği okunamadı");
  const std::string_view rest = xml.substr(content_at + kContentTag.size());

  constexpr std::string_view kCdataStart = "<![CDATA[";
  if (const std::size_t cdata = rest.find(kCdataStart); cdata != std::string_view::npos) {
    const std::string_view inside = rest.substr(cdata + kCdataStart.size());
    return ExtractedText{std::string(inside.substr(0, inside.find("]]>"))), false};
  }
  // One level of escapes, "&amp;" last so that "&amp;lt;" becomes "&lt;".
  std::string text = replace_all(rest.substr(0, rest.find("</content>")), "&lt;", "<");
  text = replace_all(text, "&gt;", ">");
  text = replace_all(text, "&quot;", "\"");
  text = replace_all(text, "&apos;", "'");
  text = replace_all(text, "&amp;", "&");
  return ExtractedText{std::move(text), false};
}

}  // namespace mirvak
