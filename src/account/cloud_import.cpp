/*
 * Builds the JSON body for uploading a conversation copy and reads the thread id from the answer;
 * the sending is left to the caller.
 */
#include "account/cloud_import.h"

namespace mirvak {

Json cloud_import_body(std::string_view title, std::span<const ChatHistoryItem> messages) {
  Json body = Json::object();
  body["title"] = std::string(title);
  // Set before the loop so that an empty conversation still sends "messages" as [].
  body["messages"] = Json::array();
  for (const ChatHistoryItem& message : messages) body["messages"].push_back(message);
  return body;
}

std::string cloud_import_thread_id(const Json& answer) {
  if (!answer.is_object()) return {};
  const auto found = answer.find("threadId");
  if (found == answer.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

}  // namespace mirvak
