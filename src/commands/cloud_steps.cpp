/*
 * Prepares what the cloud commands send and stores what comes back, translating between real text
 * and placeholders. Outgoing titles, file names and file texts are masked with the conversation's
 * table, and the entries this adds are stored before the masked text is returned, since a later
 * step can unmask only what the stored table knows. Incoming replies go the other way, through a
 * table loaded again from the vault. The functions taking a Vault do the work under a lock the
 * caller holds; the with_open_vault_* functions take that lock around them.
 */
#include "commands/cloud_steps.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/utf8.h"
#include "commands/cached_masking_context.h"
#include "commands/cloud_title.h"
#include "commands/with_open_vault.h"
#include "masking/placeholders.h"
#include "vault/stores/conversations_store.h"
#include "vault/stores/documents_store.h"
#include "vault/stores/files_store.h"
#include "vault/stores/mask_entries_store.h"

namespace mirvak {
namespace {

constexpr std::string_view kUserRole = "user";
constexpr std::string_view kAssistantRole = "assistant";

Result<ReplyContext> reply_context(Vault& vault, DictionaryCache& names, const Clock& clock,
                                   std::string_view conversation_id) {
  auto messages = list_messages(vault, conversation_id);
  if (!messages) return messages.error();
  // The checks come first: a conversation that cannot be answered gets no new placeholders.
  auto parts = reply_request_parts(*messages);
  if (!parts) return parts.error();
  auto files = reply_file_texts(vault, names, clock, conversation_id);
  if (!files) return files.error();
  return ReplyContext{std::move(parts->history), std::move(parts->message), std::move(*files)};
}

// Keeps two forms of everything received: the unmasked one to show and the received one with its
// placeholders. The table is loaded once, so the message and its documents are unmasked alike.
Result<std::string> store_reply(Vault& vault, const Clock& clock, std::string_view conversation_id,
                                std::string_view reply, std::span<const Artifact> artifacts) {
  auto table = load_mask_entries(vault, conversation_id);
  if (!table) return table.error();
  const std::string content = unmask_text(reply, *table);
  // The message goes in first because each document below is tied to the id it returns.
  auto message_id = append_message(vault, clock, conversation_id, kAssistantRole, content, reply);
  if (!message_id) return message_id.error();
  for (const Artifact& artifact : artifacts) {
    const std::string title = unmask_text(artifact.title, *table);
    const std::string text = unmask_text(artifact.content, *table);
    auto document = create_document(vault, clock,
                                    NewDocument{.conversation_id = conversation_id,
                                                .message_id = *message_id,
                                                .title = title,
                                                .content = text,
                                                .masked = artifact.content});
    if (!document) return document.error();
  }
  return std::move(*message_id);
}

}  // namespace

void to_json(Json& json, const CloudSummary& summary) {
  json = Json::object();
  json["messages"] = summary.messages;
  json["skipped"] = summary.skipped;
  json["mappingEntries"] = summary.mapping_entries;
  json["files"] = summary.files;
  json["title"] = summary.title;
  json["preview"] = summary.preview;
}

// The reads that can fail come before add_mask_entries, the function's one store write, so an
// error from them leaves no title entries behind. After that write nothing here can return an
// error.
Result<CloudCopy> load_cloud_copy(Vault& vault, DictionaryCache& names, const Clock& clock,
                                  std::string_view id) {
  auto conversations = list_conversations(vault);
  if (!conversations) return conversations.error();
  const auto conversation =
      std::find_if(conversations->begin(), conversations->end(),
                   [&](const ConversationSummary& candidate) { return candidate.id == id; });
  if (conversation == conversations->end()) return AppError::other("sohbet bulunamadı");

  auto context = cached_masking_context(vault, names);
  if (!context) return context.error();
  auto table = load_mask_entries(vault, id);
  if (!table) return table.error();
  // A title cut from the first message's line is masked from that whole line.
  auto messages = list_messages(vault, id);
  if (!messages) return messages.error();
  // Masking may add entries to the loaded table, but that changes only the copy in memory;
  // new_entries is what has to be written to the vault.
  MaskOutcome title = mask_cloud_title(*context, conversation->title, *messages, *table);
  if (auto stored = add_mask_entries(vault, clock, id, title.new_entries); !stored) {
    return stored.error();
  }

  CloudCopy copy{.title = std::move(title.masked), .messages = {}, .skipped = 0};
  for (MessageRecord& message : *messages) {
    // Four messages of which the third has no sent form give three copied messages and skipped at
    // 1. The content of the one left out is never used in its place.
    if (message.sent_content) {
      copy.messages.push_back({std::move(message.role), std::move(*message.sent_content)});
    } else {
      ++copy.skipped;
    }
  }
  return copy;
}

// Builds the real copy and counts from it rather than estimating, so the figures follow the same
// rules as an upload. As a result, asking for a summary can write to the vault.
Result<CloudSummary> load_cloud_summary(Vault& vault, DictionaryCache& names, const Clock& clock,
                                        std::string_view id) {
  auto copy = load_cloud_copy(vault, names, clock, id);
  if (!copy) return copy.error();
  // Read again so that the count holds what the title has just added.
  auto table = load_mask_entries(vault, id);
  if (!table) return table.error();
  auto files = list_files(vault, id);
  if (!files) return files.error();

  CloudSummary summary;
  summary.messages = copy->messages.size();
  summary.skipped = copy->skipped;
  summary.mapping_entries = table->entries().size();
  summary.files = files->size();
  summary.title = std::move(copy->title);
  // Searches the copied messages, so a user message without a sent form is passed over and the
  // next one with a sent form supplies the preview. With none, the preview stays empty.
  const auto first_user =
      std::find_if(copy->messages.begin(), copy->messages.end(),
                   [](const CloudMessage& message) { return message.role == kUserRole; });
  if (first_user != copy->messages.end()) {
    // Cuts by code points, so a multibyte character is not split: a sent form of 1000 characters
    // yields its first 400, and a shorter one is taken whole.
    summary.preview = std::string(first_code_points(first_user->sent_content, kPreviewChars));
  }
  return summary;
}

// Touches no vault and only reads the span. The empty check must come first, since back() on an
// empty span is undefined.
Result<ReplyRequestParts> reply_request_parts(std::span<const MessageRecord> messages) {
  if (messages.empty()) return AppError::other("sohbette mesaj yok");
  const MessageRecord& last = messages.back();
  if (last.role != kUserRole) return AppError::other("son mesaj zaten yanıtlanmış");
  if (!last.sent_content) return AppError::other("mesajın gönderilecek hâli kasada yok");

  ReplyRequestParts parts;
  parts.message = *last.sent_content;
  // Leaves out the last message, which travels separately. For user A, assistant B without a sent
  // form and user C, the history is A alone and the message is C; a single message gives an empty
  // history.
  for (const MessageRecord& earlier : messages.first(messages.size() - 1)) {
    if (earlier.sent_content) parts.history.push_back({earlier.role, *earlier.sent_content});
  }
  return parts;
}

// The context and table are loaded once, before the loop. Each mask_text call extends that same
// table, which is how later files reuse the placeholders of earlier ones.
Result<std::vector<ChatFileText>> reply_file_texts(Vault& vault, DictionaryCache& names,
                                                   const Clock& clock,
                                                   std::string_view conversation_id) {
  auto context = cached_masking_context(vault, names);
  if (!context) return context.error();
  auto table = load_mask_entries(vault, conversation_id);
  if (!table) return table.error();
  auto files = ready_file_texts(vault, conversation_id);
  if (!files) return files.error();

  std::vector<ChatFileText> masked_files;
  masked_files.reserve(files->size());
  for (FileText& file : *files) {
    // A file's name can name a person as well as its text can.
    MaskOutcome name = mask_text(*context, file.name, *table);
    MaskOutcome outcome = mask_text(*context, file.text, *table);
    // Joins the text's new entries to the name's so that one call stores both. With one new entry
    // from the name and two from the text, three are written, the name's first.
    for (auto& entry : outcome.new_entries) name.new_entries.push_back(std::move(entry));
    if (auto stored = add_mask_entries(vault, clock, conversation_id, name.new_entries); !stored) {
      return stored.error();
    }
    // Reached only once this file's entries are stored, so no masked text is handed on with
    // placeholders the vault does not know.
    masked_files.push_back({std::move(name.masked), std::move(outcome.masked)});
  }
  return masked_files;
}

Result<CloudCopy> with_open_vault_load_conversation(AppState& state,
                                                    std::string_view conversation_id) {
  const Clock& clock = *state.clock;
  return with_open_vault(state, [&](Vault& vault) {
    return load_cloud_copy(vault, state.dictionary_cache, clock, conversation_id);
  });
}

Result<void> with_open_vault_mark_cloud(AppState& state, std::string_view conversation_id) {
  return with_open_vault(state, [&](Vault& vault) {
    return set_conversation_locality(vault, conversation_id, "cloud");
  });
}

// Checking the messages and masking the files share one hold of the lock, so the request describes
// a single state of the conversation.
Result<ReplyContext> with_open_vault_reply_context(AppState& state,
                                                   std::string_view conversation_id) {
  const Clock& clock = *state.clock;
  return with_open_vault(state, [&](Vault& vault) {
    return reply_context(vault, state.dictionary_cache, clock, conversation_id);
  });
}

Result<std::string> with_open_vault_unmask_text(AppState& state, std::string_view conversation_id,
                                                std::string_view text) {
  // The return type is spelled out because the body returns both an error and a string, from which
  // a lambda cannot deduce one type.
  return with_open_vault(state, [&](Vault& vault) -> Result<std::string> {
    auto table = load_mask_entries(vault, conversation_id);
    if (!table) return table.error();
    return unmask_text(text, *table);
  });
}

// The text gathered so far lives in the caller's reply object between calls. Only the table is
// fetched here, so a caller showing a stream takes the lock once per text piece.
Result<std::string> with_open_vault_unmask_reply(AppState& state, std::string_view conversation_id,
                                                 ReplyUnmasker& reply) {
  return with_open_vault(state, [&](Vault& vault) -> Result<std::string> {
    auto table = load_mask_entries(vault, conversation_id);
    if (!table) return table.error();
    return reply.unmasked(*table);
  });
}

Result<std::string> with_open_vault_store_reply(AppState& state, std::string_view conversation_id,
                                                std::string_view reply,
                                                std::span<const Artifact> artifacts) {
  const Clock& clock = *state.clock;
  return with_open_vault(state, [&](Vault& vault) {
    return store_reply(vault, clock, conversation_id, reply, artifacts);
  });
}

}  // namespace mirvak
