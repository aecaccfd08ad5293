#include "base/json_reader.h"

#include <functional>
#include <limits>
#include <unordered_map>
#include <vector>

#include "base/json_depth.h"
#include "base/sip_hash.h"

namespace mirvak {

const RepeatedKeys& RepeatedKeys::member(std::string_view key) const {
  static const RepeatedKeys kNone;
  const auto found = members_.find(key);
  return found == members_.end() ? kNone : *found->second;
}

const RepeatedKeys& RepeatedKeys::elements() const {
  static const RepeatedKeys kNone;
  return elements_ ? *elements_ : kNone;
}

// Builds a document from the parser's events (nlohmann's SAX interface). Each open object keeps
// a hash table of its keys: the ordered object's own lookup scans every key, so building an
// object of n keys through it takes n² steps. The table hashes with a key of this process, so
// the text cannot bring keys that all fall into one bucket, which would be n² steps again. The
// RepeatedKeys tree grows only along the way to a repeat, each open level adding at most one node.
class JsonDocumentBuilder {
 public:
  explicit JsonDocumentBuilder(JsonDocument& document) : document_(document) {}

  bool null() { return place(Json(nullptr)); }
  bool boolean(bool value) { return place(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return place(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) {
    return place(Json(value));
  }
  bool string(Json::string_t& value) { return place(Json(std::move(value))); }
  bool binary(Json::binary_t&) { return false; }  // not in JSON text
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

  bool key(Json::string_t& key) {
    Frame& frame = frames_.back();
    auto& members = frame.container->get_ref<Json::object_t&>();
    const auto [position, is_new] = frame.positions.try_emplace(key, members.size());
    if (is_new) {
      static_cast<Json::object_t::Container&>(members).emplace_back(std::move(key), nullptr);
    } else {
      repeats_at(frames_.size() - 1).keys_.insert(std::move(key));
    }
    frame.member = position->second;
    return true;
  }

 private:
  struct Frame {
    Json* container;  // stays in place while open: its parent takes no value meanwhile
    // object: each key's member index
    std::unordered_map<std::string, std::size_t, KeyedStringHash, std::equal_to<>> positions;
    std::size_t member = 0;           // object: the member being read
    RepeatedKeys* repeats = nullptr;  // made on the first repeat within
  };

  // Stores `value` where the document expects its next value; where it went.
  Json& put(Json&& value) {
    if (frames_.empty()) return document_.value = std::move(value);
    Frame& frame = frames_.back();
    if (frame.container->is_array()) {
      auto& elements = frame.container->get_ref<Json::array_t&>();
      elements.push_back(std::move(value));
      return elements.back();
    }
    auto& members = frame.container->get_ref<Json::object_t&>();
    return (members.begin() + static_cast<std::ptrdiff_t>(frame.member))->second = std::move(value);
  }

  bool place(Json&& value) {
    put(std::move(value));
    return true;
  }

  bool open(Json&& container) {
    frames_.push_back(Frame{&put(std::move(container)), {}, 0, nullptr});
    return true;
  }

  bool close() {
    frames_.pop_back();
    return true;
  }

  // The repeats of the container open at `level`, made with those of its parents when missing.
  // Recurses at most kMaxJsonNesting levels.
  RepeatedKeys& repeats_at(std::size_t level) {
    Frame& frame = frames_[level];
    if (frame.repeats != nullptr) return *frame.repeats;
    if (level == 0) return *(frame.repeats = &document_.repeated_keys);
    const Frame& parent = frames_[level - 1];
    RepeatedKeys& outer = repeats_at(level - 1);
    std::unique_ptr<RepeatedKeys>* node = &outer.elements_;
    if (parent.container->is_object()) {
      const auto& members = parent.container->get_ref<const Json::object_t&>();
      const std::string& key =
          (members.begin() + static_cast<std::ptrdiff_t>(parent.member))->first;
      node = &outer.members_[key];
    }
    if (!*node) *node = std::make_unique<RepeatedKeys>();
    return *(frame.repeats = node->get());
  }

  JsonDocument& document_;
  std::vector<Frame> frames_;
};

std::optional<JsonDocument> read_json_document(std::string_view text) {
  // The parser takes a NUL byte for the end of its input, so a document followed by a NUL and
  // anything would pass. JSON has no place for a raw NUL (within strings it must be escaped):
  // with none in the text, a successful parse has read all of it.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  if (!json_nesting_within(text, kMaxJsonNesting)) return std::nullopt;
  JsonDocument document;
  JsonDocumentBuilder builder(document);
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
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
