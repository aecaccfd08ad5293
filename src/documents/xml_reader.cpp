/*
 * Moves a libxml2 text reader through XML in memory one node at a time and translates each node
 * into a Node. The error handler leaves the first error code in the heap-held State, and next()
 * checks that code as well as libxml2's return value. A reader that could not be opened shows up
 * as Malformed on the first next().
 */
#include "documents/xml_reader.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <climits>
#include <mutex>

namespace mirvak {
namespace {

void init_libxml_once() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// Chooses between BadReference and Malformed. Codes not listed are Malformed, including 0, which
// remains when a read fails without a reported error.
bool is_reference_error(int code) {
  switch (code) {
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
    case XML_ERR_INVALID_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_HEX_CHARREF:
    case XML_ERR_CHARREF_AT_EOF:
    case XML_ERR_CHARREF_IN_PROLOG:
    case XML_ERR_CHARREF_IN_EPILOG:
    case XML_ERR_CHARREF_IN_DTD:
    case XML_ERR_ENTITYREF_AT_EOF:
    case XML_ERR_ENTITYREF_NO_NAME:
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
    case XML_ERR_ENTITY_LOOP:
    case XML_ERR_ENTITY_NOT_FINISHED:
      return true;
    default:
      return false;
  }
}

}  // namespace

struct XmlReader::State {
  xmlTextReaderPtr reader = nullptr;
  // The first error libxml2 reported; later ones follow from it.
  int first_error = 0;
  // Set by the first failed step. Every later next() then returns Malformed, even when that first
  // step was BadReference.
  bool failed = false;
};

namespace {

// Keeps libxml2 from printing to the standard error stream and remembers the first error.
void on_error(void* context, xmlErrorPtr error) {
  auto* failed_first = static_cast<int*>(context);
  if (error == nullptr || error->level < XML_ERR_ERROR) return;
  // Zero means "no error yet", so an error that carries code 0 is stored as -1.
  if (*failed_first == 0) *failed_first = error->code != 0 ? error->code : -1;
}

}  // namespace

XmlReader::XmlReader(std::string_view text) : state_(std::make_unique<State>()) {
  init_libxml_once();
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return;  // next() reports Malformed
  // The encoding given here overrides one declared in the text. XML_PARSE_HUGE lifts libxml2's
  // built-in size limits, and leaving out XML_PARSE_NOENT keeps entity references as nodes of
  // their own.
  state_->reader = xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                      XML_PARSE_NONET | XML_PARSE_HUGE);
  if (state_->reader != nullptr) {
    xmlTextReaderSetStructuredErrorHandler(
        state_->reader, [](void* context, xmlErrorPtr error) { on_error(context, error); },
        &state_->first_error);
  }
}

XmlReader::~XmlReader() {
  // The reader goes first: its error handler holds a pointer into State, which is destroyed only
  // after this body.
  if (state_->reader != nullptr) xmlFreeTextReader(state_->reader);
}

XmlReader::Step XmlReader::next() {
  // Cleared before anything can return, so after End or a failure node() holds no views from an
  // earlier step.
  node_ = Node{};
  if (state_->reader == nullptr || state_->failed) return Step::Malformed;
  const int got = xmlTextReaderRead(state_->reader);
  // libxml2 parses ahead, so it can record an error while still handing out a node. Such a node is
  // dropped and the step fails.
  if (got != 1 || state_->first_error != 0) {
    if (got == 0 && state_->first_error == 0) return Step::End;
    state_->failed = true;
    return is_reference_error(state_->first_error) ? Step::BadReference : Step::Malformed;
  }
  const auto* name = reinterpret_cast<const char*>(xmlTextReaderConstName(state_->reader));
  switch (xmlTextReaderNodeType(state_->reader)) {
    case XML_READER_TYPE_ELEMENT:
      node_.kind = xmlTextReaderIsEmptyElement(state_->reader) == 1 ? NodeKind::EmptyElement
                                                                    : NodeKind::StartTag;
      node_.name = name != nullptr ? name : "";
      break;
    case XML_READER_TYPE_END_ELEMENT:
      node_.kind = NodeKind::EndTag;
      node_.name = name != nullptr ? name : "";
      break;
    case XML_READER_TYPE_TEXT:
    case XML_READER_TYPE_WHITESPACE:
    case XML_READER_TYPE_SIGNIFICANT_WHITESPACE: {
      const auto* value = reinterpret_cast<const char*>(xmlTextReaderConstValue(state_->reader));
      node_.kind = NodeKind::Text;
      // A string_view must not be built from a null pointer.
      node_.text = value != nullptr ? value : "";
      break;
    }
    case XML_READER_TYPE_ENTITY_REFERENCE:
      node_.kind = NodeKind::EntityReference;
      node_.name = name != nullptr ? name : "";
      break;
    default:
      node_.kind = NodeKind::Other;
      break;
  }
  return Step::Node;
}

}  // namespace mirvak
