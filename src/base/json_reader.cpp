#include "base/json_reader.h"

#include <limits>
#include <vector>

#include "base/concat.h"

namespace mirvak {
namespace {

struct Frame {
  bool is_object = false;
  std::string path;
  std::set<std::string> keys;
  std::string last_key;
};

std::string child_path(const Frame& parent) {
  return parent.is_object ? concat({parent.path, "/", parent.last_key})
                          : concat({parent.path, "/-"});
}

}  // namespace

std::optional<JsonDocument> read_json_document(std::string_view text) {
  JsonDocument document;
  std::vector<Frame> frames;
  const Json::parser_callback_t note_repeats = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        frames.push_back(Frame{event == Json::parse_event_t::object_start,
                               frames.empty() ? std::string() : child_path(frames.back()),
                               {},
                               {}});
        break;
      case Json::parse_event_t::key: {
        Frame& frame = frames.back();
        frame.last_key = parsed.get<std::string>();
        if (!frame.keys.insert(frame.last_key).second) {
          document.repeated_keys.insert(concat({frame.path, "/", frame.last_key}));
        }
        break;
      }
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        frames.pop_back();
        break;
      case Json::parse_event_t::value:
        break;
    }
    return true;
  };
  try {
    document.value = Json::parse(text.begin(), text.end(), note_repeats);
  } catch (const Json::exception&) {
    return std::nullopt;
  }
  return document;
}

std::optional<std::int64_t> json_int64(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

}  // namespace mirvak
