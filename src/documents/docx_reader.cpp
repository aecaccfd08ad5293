// DOCX: a ZIP package whose part "word/document.xml" holds the body:
//   <w:body><w:p><w:r><w:t xml:space="preserve">text</w:t><w:tab/><w:br/></w:r></w:p>...
// Only the text of "w:t" counts; a paragraph ends a line.
#include <string>

#include "base/utf8.h"
#include "documents/package_readers.h"
#include "documents/xml_reader.h"
#include "documents/zip_archive.h"

namespace mirvak {

// Makes one forward pass over the XML and keeps no nesting state beyond the w:t flag. A run of
// "a", a w:tab and "b" inside one w:p gives "a\tb\n". On an error the text gathered so far is
// dropped.
Result<ExtractedText> read_docx_text(std::span<const std::uint8_t> bytes, ExpansionBudget& budget) {
  auto package = ZipReader::open(bytes);
  if (!package) return AppError::other("Word belgesi açılamadı");
  const auto index = package->find("word/document.xml");
  if (!index || !package->can_open(*index)) return AppError::other("Word belgesinde metin yok");
  auto content = package->read(*index, budget);
  if (!content) return std::move(content).error();
  // Borrows the buffer of `content`, which must stay alive and unchanged while the XML is read.
  const std::string_view xml(reinterpret_cast<const char*>(content->data()), content->size());
  if (!is_valid_utf8(xml)) return AppError::io("word/document.xml geçerli UTF-8 değil");

  XmlReader reader(xml);
  std::string text;
  // True between the start and end tags of a w:t, so indentation between elements and text in
  // other elements stay out.
  bool in_text = false;
  for (;;) {
    switch (reader.next()) {
      case XmlReader::Step::End:
        return ExtractedText{std::move(text), false};
      case XmlReader::Step::Malformed:
        return AppError::other("Word belgesi bozuk");
      case XmlReader::Step::BadReference:
        return AppError::other("Word metni çözülemedi");
      case XmlReader::Step::Node:
        // Leaves only this switch; the node is handled below.
        break;
    }
    const XmlReader::Node& node = reader.node();
    using Kind = XmlReader::NodeKind;
    switch (node.kind) {
      case Kind::StartTag:
        if (node.name == "w:t") in_text = true;
        break;
      case Kind::EndTag:
        if (node.name == "w:t") in_text = false;
        if (node.name == "w:p") text += '\n';
        break;
      case Kind::EmptyElement:
        // Not tied to `in_text`, because breaks and tabs stand beside w:t in a run, not inside it.
        if (node.name == "w:br") text += '\n';
        if (node.name == "w:tab") text += '\t';
        break;
      case Kind::Text:
        if (in_text) text += node.text;
        break;
      // Inside w:t this fails the whole read rather than silently losing a character.
      case Kind::EntityReference:
        // Only the predefined entities and character references are resolved.
        if (in_text) return AppError::other("Word metni çözülemedi");
        break;
      case Kind::Other:
        break;
    }
  }
}

}  // namespace mirvak
