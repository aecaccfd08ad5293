#pragma once

#include <string>

#include "base/json.h"

namespace mirvak {

// Records of a chat request and reply as they travel to and from the cloud. Their texts are the
// masked forms: what may leave the device, and what came back before unmasking.

// One earlier turn of a chat request: the message's stored role ("user" or "assistant") and its
// sent form.
struct ChatHistoryItem {
  std::string role;
  std::string content;

  bool operator==(const ChatHistoryItem&) const = default;
};

// {"role", "content"}, in that order.
void to_json(Json& json, const ChatHistoryItem& item);

// One ready file of the conversation in a chat request: its masked name and its masked extracted
// text (a file's name can name a person as well as its text can).
struct ChatFileText {
  std::string filename;
  std::string text;

  bool operator==(const ChatFileText&) const = default;
};

// {"filename", "text"}, in that order.
void to_json(Json& json, const ChatFileText& file);

// One document the assistant wrote during a reply, as the cloud sent it. The id only groups the
// stream's events of one document; it is never stored.
struct Artifact {
  std::string id;
  std::string title;
  std::string content;

  bool operator==(const Artifact&) const = default;
};

}  // namespace mirvak
