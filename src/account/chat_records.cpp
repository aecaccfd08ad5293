/*
 * Writes the chat records as JSON objects; the JSON library finds these overloads when a record
 * becomes a Json.
 */
#include "account/chat_records.h"

namespace mirvak {

void to_json(Json& json, const ChatHistoryItem& item) {
  json = Json::object();
  json["role"] = item.role;
  json["content"] = item.content;
}

void to_json(Json& json, const ChatFileText& file) {
  json = Json::object();
  json["filename"] = file.filename;
  json["text"] = file.text;
}

}  // namespace mirvak
