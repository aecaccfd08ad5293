#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace mirvak {

// A streaming (pull) reader over an XML text in memory (libxml2's xmlTextReader). Entity
// references are not substituted, no DTD or external resource is loaded and nothing is
// fetched from the network. Not safe to share between threads.
//
//   XmlReader reader(text);
//   while (reader.next() == XmlReader::Step::Node) { ... reader.node() ... }
class XmlReader {
 public:
  enum class Step {
    Node,          // node() describes the next node
    End,           // the document ended well-formed
    Malformed,     // not well-formed (a mismatched end tag, for instance)
    BadReference,  // an entity or character reference that cannot be resolved
  };
  enum class NodeKind {
    StartTag,
    EndTag,
    EmptyElement,     // one tag closed by a slash: reported once, with no end tag
    Text,             // text between tags, references resolved, white space kept
    EntityReference,  // a reference to an entity the document itself declares
    Other,            // CDATA, comments, processing instructions, doctype, ...
  };
  struct Node {
    NodeKind kind = NodeKind::Other;
    std::string_view name;  // the qualified name as written, for tags
    std::string_view text;  // for Text; valid until the next call of next()
  };

  // REQUIRES: `text` is well-formed UTF-8 and outlives the reader.
  explicit XmlReader(std::string_view text);
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;
  ~XmlReader();

  Step next();
  const Node& node() const { return node_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  Node node_;
};

}  // namespace mirvak
