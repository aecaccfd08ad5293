#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/json.h"

namespace mirvak {

// The keys that one object of a JSON document gives more than once, and those of the objects
// within it. The reader keeps the first position and the last value of a repeated key; records
// that must refuse repeats look here.
class RepeatedKeys {
 public:
  // Whether this object gives `key` more than once.
  bool contains(std::string_view key) const { return keys_.contains(key); }
  // The repeats within the value under `key` of this object.
  const RepeatedKeys& member(std::string_view key) const;
  // The repeats within the elements of this array, all elements together.
  const RepeatedKeys& elements() const;
  // Whether no object here or within gives a key twice.
  bool empty() const { return keys_.empty() && members_.empty() && !elements_; }

 private:
  friend class JsonDocumentBuilder;

  std::set<std::string, std::less<>> keys_;
  // Only the values that hold a repeat somewhere within.
  std::map<std::string, std::unique_ptr<RepeatedKeys>, std::less<>> members_;
  std::unique_ptr<RepeatedKeys> elements_;
};

// A parsed JSON document with the keys its objects give more than once.
struct JsonDocument {
  Json value;
  RepeatedKeys repeated_keys;  // of the top-level value
};

// The one JSON document of `text` (white space around it allowed); an empty optional when the
// text is anything else, a document followed by a NUL byte included, or when its arrays and
// objects nest deeper than kMaxJsonNesting. Time and memory grow linearly with the text, whatever
// its keys (they are hashed under a key of this process that the text cannot know).
// String values are moved out of the parser's buffer, not copied; the parser still frees,
// unwiped, the raw text of the last token it read and the shorter buffers it outgrew.
std::optional<JsonDocument> read_json_document(std::string_view text);

// The value of a JSON integer (written without fraction or exponent) in the signed 64-bit
// range; an empty optional for every other value.
std::optional<std::int64_t> json_int64(const Json& value);

}  // namespace mirvak
