/*
 * Converts stored records, masking results and account data to the JSON objects the page reads.
 * The JSON library finds these overloads by argument type, so a container or a nested record is
 * converted through the overload of its element, without a call by name. Each overload starts from
 * a fresh object and assigns its keys one by one in the order the header gives. An absent optional
 * becomes null, so its key is still present.
 */
#include "commands/page_json.h"

namespace mirvak {
namespace {

// Works for a T that Json can be built from, including a type with its own to_json, such as the
// profile inside AccountStatus. Both branches are spelled as Json because the conditional needs
// one common type.
template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json optional_text_json(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

}  // namespace

void to_json(Json& json, const ConversationSummary& conversation) {
  json = Json::object();
  json["id"] = conversation.id;
  json["title"] = conversation.title;
  json["locality"] = conversation.locality;
  json["updatedAt"] = conversation.updated_at;
}

void to_json(Json& json, const MessageRecord& message) {
  json = Json::object();
  json["id"] = message.id;
  json["role"] = message.role;
  json["content"] = message.content;
  json["sentContent"] = message.sent_content ? Json(*message.sent_content) : Json(nullptr);
  json["createdAt"] = message.created_at;
}

// The list form: it carries the length in `chars` and the conversation's title, but not the
// content, which DocumentRecord has.
void to_json(Json& json, const DocumentSummary& summary) {
  json = Json::object();
  json["id"] = summary.id;
  json["conversationId"] = optional_text_json(summary.conversation_id);
  json["messageId"] = optional_text_json(summary.message_id);
  json["title"] = summary.title;
  json["conversationTitle"] = optional_text_json(summary.conversation_title);
  json["chars"] = summary.chars;
  json["createdAt"] = summary.created_at;
  json["updatedAt"] = summary.updated_at;
}

void to_json(Json& json, const DocumentRecord& record) {
  json = Json::object();
  json["id"] = record.id;
  json["conversationId"] = optional_text_json(record.conversation_id);
  json["title"] = record.title;
  json["content"] = record.content;
  json["updatedAt"] = record.updated_at;
}

void to_json(Json& json, const VaultFileInfo& file) {
  // Hides the template of the same name inside this function, so a change to that template does
  // not reach the four optional fields below.
  const auto or_null = [](const auto& value) -> Json {
    return value ? Json(*value) : Json(nullptr);
  };
  json = Json::object();
  json["id"] = file.id;
  json["conversationId"] = or_null(file.conversation_id);
  json["name"] = file.name;
  json["kind"] = file.kind;
  json["status"] = file.status;
  json["extractedChars"] = or_null(file.extracted_chars);
  json["sizeBytes"] = file.size_bytes;
  json["method"] = or_null(file.method);
  json["error"] = or_null(file.error);
  json["createdAt"] = file.created_at;
}

void to_json(Json& json, const MaskEntry& entry) {
  json = Json::object();
  json["token"] = entry.token;
  json["real"] = entry.real;
  json["kind"] = entry.kind;
  json["kindLabel"] = entry.kind_label;
}

void to_json(Json& json, const MaskResult& result) {
  json = Json::object();
  json["masked"] = result.masked;
  json["replaced"] = result.replaced;
  // Each entry takes the MaskEntry form above.
  json["entries"] = result.entries;
}

void to_json(Json& json, const DecisionDetail& detail) {
  json = Json::object();
  json["id"] = detail.id;
  json["citation"] = detail.citation;
  json["text"] = detail.text;
}

void to_json(Json& json, const QuotaItem& item) {
  json = Json::object();
  json["id"] = item.id;
  json["label"] = item.label;
  json["used"] = item.used;
  // Null means there is no limit; a limit of 0 is sent as the number 0.
  json["limit"] = or_null(item.limit);
}

void to_json(Json& json, const AccountProfile& profile) {
  json = Json::object();
  json["name"] = profile.name;
  json["email"] = profile.email;
  json["initials"] = profile.initials;
  json["plan"] = or_null(profile.plan);
  json["period"] = or_null(profile.period);
  json["renewsAt"] = or_null(profile.renews_at);
  json["quotas"] = profile.quotas;
}

void to_json(Json& json, const AccountStatus& status) {
  json = Json::object();
  json["signedIn"] = status.signed_in;
  // A present profile is written in full, its quotas included, through the AccountProfile
  // overload.
  json["profile"] = or_null(status.profile);
}

void to_json(Json& json, const LoginStart& start) {
  json = Json::object();
  json["url"] = start.url;
}

}  // namespace mirvak
