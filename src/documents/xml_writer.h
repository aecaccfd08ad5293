#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvak {

// Writes an XML document into a string, escaping text and attribute values. Names are written
// as given.
//
//   XmlWriter xml;  // starts with the XML declaration
//   xml.start("w:t", {{"xml:space", "preserve"}}); xml.text(line); xml.end();
//   std::string document = std::move(xml).finish();
class XmlWriter {
 public:
  using Attributes = std::initializer_list<std::pair<std::string_view, std::string_view>>;

  XmlWriter();

  void start(std::string_view name, Attributes attributes = {});
  // An element without content, written as one tag closed by a slash.
  void empty(std::string_view name, Attributes attributes = {});
  // REQUIRES: `text` holds only characters XML 1.0 allows (see xml_safe_text).
  void text(std::string_view text);
  // Ends the innermost element still open.
  void end();
  // The document, with every element still open ended.
  std::string finish() &&;

 private:
  void write_tag(std::string_view name, Attributes attributes);
  std::string out_;
  std::vector<std::string> open_;
};

}  // namespace mirvak
