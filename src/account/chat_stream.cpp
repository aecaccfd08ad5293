/*
 * Turns the bytes of a reply stream into typed events. ChatStreamReader::feed buffers chunks and
 * cuts them at line feeds; events_of_line decodes each line, parses its JSON and picks the event
 * by its type, passing artifact types on to artifact_event. A line that makes no event gives an
 * empty list and is skipped; only a line beyond the length bound fails the read. buffer_ and
 * searched_ carry the unfinished line from one call to the next.
 */
#include "account/chat_stream.h"

#include <string_view>

#include "base/json.h"
#include "base/json_reader.h"
#include "base/utf8.h"
#include "base/white_space.h"

namespace mirvak {
namespace {

// `bytes` with every ill-formed UTF-8 sequence as U+FFFD.
std::string decode_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t offset = 0; offset < bytes.size();) {
    const std::size_t start = offset;
    const std::int32_t code_point = next_code_point(bytes, offset);
    // A negative code point marks an ill-formed sequence, and offset has already moved past it:
    // the bytes 61 FF 62 give "a", U+FFFD, "b".
    if (code_point < 0) {
      append_utf8(text, U'\uFFFD');
    } else {
      text.append(bytes.substr(start, offset - start));
    }
  }
  return text;
}

std::string_view trim_leading_white_space(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    std::size_t next = offset;
    const std::int32_t code_point = next_code_point(text, next);
    if (code_point < 0 || !is_white_space(static_cast<char32_t>(code_point))) break;
    offset = next;
  }
  return text.substr(offset);
}

// The JSON of one event, or discarded: not one JSON document, not an object, or one of the
// event's own keys twice.
Json parse_raw_event(std::string_view text) {
  auto document = read_json_document(text);
  if (!document || !document->value.is_object()) return Json(Json::value_t::discarded);
  for (const std::string_view key : {"type", "delta", "error", "data"}) {
    if (document->repeated_keys.contains(key)) return Json(Json::value_t::discarded);
  }
  return std::move(document->value);
}

// The member `key`, or null when absent.
const Json& member(const Json& object, std::string_view key) {
  // Static, so the returned reference stays valid after the call. A value that is not an object
  // finds nothing and gives null as well.
  static const Json kNull;
  const auto found = object.find(key);
  return found == object.end() ? kNull : *found;
}

// Points into object, so the result must not outlive it; a null pointer stands for an absent key
// and for a value that is not a text.
const std::string* text_member(const Json& object, std::string_view key) {
  const Json& value = member(object, key);
  return value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
}

std::vector<ChatStreamEvent> artifact_event(const std::string& type, const Json& data) {
  // The artifact's fields sit in data.data when that is an object, else in data itself.
  const Json& inner = member(data, "data");
  // {"data":{"artifactId":"x"}} is read from the inner object, {"artifactId":"x"} from data
  // itself.
  const Json& artifact = data.is_object() && inner.is_object() ? inner : data;
  if (!artifact.is_object()) return {};
  const std::string* id = text_member(artifact, "artifactId");
  if (id == nullptr) id = text_member(artifact, "artifact_id");
  if (id == nullptr) return {};
  if (type == "data-artifact-open") {
    const std::string* title = text_member(artifact, "title");
    return {ArtifactOpen{*id, title != nullptr ? *title : "Belge"}};
  }
  if (type == "data-artifact-delta") {
    const std::string* delta = text_member(artifact, "delta");
    const std::string* mode = text_member(artifact, "mode");
    const bool replace = mode != nullptr && (*mode == "rewrite" || *mode == "replace");
    // A missing delta becomes an empty text, so a rewrite without one still empties the artifact.
    return {ArtifactDelta{*id, delta != nullptr ? *delta : "", replace}};
  }
  if (type == "data-artifact-close") return {ArtifactClose{*id}};
  return {};
}

}  // namespace

std::vector<ChatStreamEvent> events_of_line(std::string_view line_bytes) {
  std::string line = decode_lossy(line_bytes);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  constexpr std::string_view kPrefix = "data:";
  if (line.size() < kPrefix.size() || !std::string_view(line).starts_with(kPrefix)) return {};

  // The substring is a temporary that lives until this statement ends; the parsed value owns its
  // texts and may stay.
  const Json event = parse_raw_event(trim_leading_white_space(line.substr(kPrefix.size())));
  if (event.is_discarded()) return {};
  const Json& type = member(event, "type");
  const Json& delta = member(event, "delta");
  const Json& error = member(event, "error");
  if (!type.is_string()) return {};
  if (!delta.is_null() && !delta.is_string()) return {};
  if (!error.is_null() && !error.is_string()) return {};
  const Json& data = member(event, "data");

  const auto& kind = type.get_ref<const std::string&>();
  if (kind == "text-delta") {
    if (!delta.is_string()) return {};
    return {TextDelta{delta.get<std::string>()}};
  }
  if (kind == "error") {
    return {StreamError{error.is_string() ? error.get<std::string>() : std::string(kReplyCutText)}};
  }
  if (kind == "finish") return {Finish{}};
  if (kind.starts_with("data-artifact-") && !data.is_null()) return artifact_event(kind, data);
  return {};
}

ChatStreamRead ChatStreamReader::feed(std::string_view chunk) {
  buffer_.append(chunk);
  ChatStreamRead read;
  std::size_t start = 0;
  bool too_long = false;
  for (;;) {
    // Skips the bytes searched by earlier calls. After "data: a" searched_ is 7; adding "b\nxy"
    // finds the line feed at 8, and "xy" stays with searched_ 2.
    const std::size_t end = buffer_.find('\n', std::max(start, searched_));
    if (end == std::string::npos) {
      // An unfinished line fails here as soon as it passes the bound, without waiting for its line
      // feed.
      too_long = buffer_.size() - start > max_line_bytes_;
      searched_ = buffer_.size() - start;
      break;
    }
    if (end - start > max_line_bytes_) {
      too_long = true;
      // Zero lets the next call find this same line feed again and fail once more.
      searched_ = 0;
      break;
    }
    for (auto& event : events_of_line(std::string_view(buffer_).substr(start, end - start))) {
      read.events.push_back(std::move(event));
    }
    start = end + 1;
    // The reply ends at this event: what follows waits as if the chunk ended here, so a long
    // line after it cannot fail a reply that smaller chunks would have ended.
    if (!read.events.empty() && (std::holds_alternative<Finish>(read.events.back()) ||
                                 std::holds_alternative<StreamError>(read.events.back()))) {
      // The bytes after the event have not been searched yet.
      searched_ = 0;
      break;
    }
  }
  // The long line stays at the front: every later call fails at once.
  buffer_.erase(0, start);
  if (too_long) read.failure = AppError::network(std::string(kLineTooLongText));
  return read;
}

}  // namespace mirvak
