/*
 * Writes the body of a chat request and reads the two small answers of the chat endpoints. Both
 * readers go through parse_object, which gives a JSON object or an error, and then look up their
 * one key; other keys are ignored.
 */
#include "account/chat_request.h"

#include "base/json.h"
#include "base/json_reader.h"

namespace mirvak {
namespace {

Result<Json> parse_object(std::string_view body, std::string_view record) {
  auto document = read_json_document(body);
  if (!document) return app_error_from_json("invalid JSON for struct " + std::string(record));
  if (!document->value.is_object()) {
    return app_error_from_json("invalid type: expected struct " + std::string(record));
  }
  return std::move(document->value);
}

}  // namespace

std::string chat_request_json(std::span<const ChatHistoryItem> history, std::string_view message,
                              std::span<const ChatFileText> files) {
  Json request = Json::object();
  // Created before the loop, so an empty history still goes out as "history":[].
  request["history"] = Json::array();
  for (const auto& item : history) request["history"].push_back(item);
  request["message"] = message;
  if (!files.empty()) {
    request["files"] = Json::array();
    for (const auto& file : files) request["files"].push_back(file);
  }
  // With replace, ill-formed UTF-8 in a text goes out as U+FFFD; the default handler would throw.
  return request.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<std::optional<std::string>> chat_error_message(std::string_view body) {
  auto value = parse_object(body, "Body");
  if (!value) return value.error();
  const auto message = value->find("message");
  if (message == value->end() || message->is_null()) return std::optional<std::string>();
  if (!message->is_string())
    return app_error_from_json("invalid type for `message` in struct Body");
  return std::optional<std::string>(message->get<std::string>());
}

Result<bool> chat_available(std::string_view body) {
  auto value = parse_object(body, "Status");
  if (!value) return value.error();
  const auto available = value->find("available");
  // Unlike a missing message, a missing flag is an error, and null fails the boolean check below.
  if (available == value->end()) return app_error_from_json("missing field `available`");
  if (!available->is_boolean()) {
    return app_error_from_json("invalid type for `available` in struct Status");
  }
  return available->get<bool>();
}

}  // namespace mirvak
