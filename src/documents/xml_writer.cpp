/*
 * Appends markup to one growing string, so calls must follow document order. Names of open
 * elements sit on a stack, from which end() takes the matching closing tag. start() and empty()
 * share write_tag, which leaves the tag unfinished for them to close with ">" or "/>".
 */
#include "documents/xml_writer.h"

#include <cassert>

namespace mirvak {
namespace {

// A carriage return, tab or line feed written as itself would be changed by every reader's
// end-of-line or attribute normalisation; a character reference keeps it.
void append_escaped(std::string& out, std::string_view text, bool attribute) {
  // Going byte by byte is enough for UTF-8, since the bytes of a multi-byte character never equal
  // an ASCII character.
  for (const char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        // Escaped everywhere because XML forbids "]]>" in plain text.
        out += "&gt;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      case '\t':
        out += attribute ? "&#9;" : "\t";
        break;
      case '\n':
        out += attribute ? "&#10;" : "\n";
        break;
      default:
        out += ch;
    }
  }
}

}  // namespace

XmlWriter::XmlWriter() : out_("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") {}

void XmlWriter::write_tag(std::string_view name, Attributes attributes) {
  out_ += '<';
  out_ += name;
  for (const auto& [key, value] : attributes) {
    out_ += ' ';
    out_ += key;
    out_ += "=\"";
    append_escaped(out_, value, /*attribute=*/true);
    out_ += '"';
  }
}

void XmlWriter::start(std::string_view name, Attributes attributes) {
  write_tag(name, attributes);
  out_ += '>';
  open_.emplace_back(name);
}

void XmlWriter::empty(std::string_view name, Attributes attributes) {
  write_tag(name, attributes);
  out_ += "/>";
}

void XmlWriter::text(std::string_view text) { append_escaped(out_, text, /*attribute=*/false); }

void XmlWriter::end() {
  // Each end() needs an earlier start(); elements written by empty() are not on the stack.
  assert(!open_.empty());
  out_ += "</";
  out_ += open_.back();
  out_ += '>';
  open_.pop_back();
}

std::string XmlWriter::finish() && {
  while (!open_.empty()) end();
  return std::move(out_);
}

}  // namespace mirvak
