#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "account/chat_records.h"
#include "base/json.h"
#include "base/result.h"
#include "commands/app_state.h"
#include "masking/reply_unmasker.h"
#include "platform/clock.h"
#include "vault/stores/messages_store.h"
#include "vault/vault.h"

namespace mirvak {

// The vault's side of the cloud commands. What leaves the device is the sent form of each
// message, and titles, file names and file texts masked with the conversation's placeholder
// table (unchanged while masking is switched off). What is shown and stored as content is the
// real text.
//
// The with_open_vault_* steps each hold the vault lock from their first read to their last write
// and keep nothing between calls, so a cloud command never holds the lock while it waits for the
// network. Each answers VaultLocked when no vault is open and Other "kasa kilidi zehirlenmiş" on
// a poisoned vault lock, before it reads anything. A failing store operation ends a step with its
// error; what the step wrote before the failure stays (no step runs in a transaction).

// One message of a cloud copy: its stored role and its sent form.
struct CloudMessage {
  std::string role;
  std::string sent_content;

  bool operator==(const CloudMessage&) const = default;
};

// The masked copy of a conversation that may be uploaded.
struct CloudCopy {
  std::string title;                   // masked
  std::vector<CloudMessage> messages;  // those with a sent form, in stored order
  std::uint64_t skipped = 0;           // messages left out for want of a sent form
};

// What a cloud copy of a conversation would hold, for the user to confirm.
struct CloudSummary {
  std::uint64_t messages = 0;         // messages with a sent form
  std::uint64_t skipped = 0;          // messages without one
  std::uint64_t mapping_entries = 0;  // placeholder entries after the title was masked
  std::uint64_t files = 0;            // imported files of the conversation, in any status
  std::string title;                  // masked
  std::string preview;  // first kPreviewChars characters of the first user sent form, or ""

  bool operator==(const CloudSummary&) const = default;
};

// {"messages", "skipped", "mappingEntries", "files", "title", "preview"}, in that order.
void to_json(Json& json, const CloudSummary& summary);

// Characters (Unicode scalar values, not bytes) of a summary's preview.
inline constexpr std::size_t kPreviewChars = 400;

// The last message and the history of a chat request.
struct ReplyRequestParts {
  std::vector<ChatHistoryItem> history;  // earlier messages with a sent form, in stored order
  std::string message;                   // the sent form of the last message
};

// Everything a chat request sends.
struct ReplyContext {
  std::vector<ChatHistoryItem> history;
  std::string message;
  std::vector<ChatFileText> files;  // the conversation's ready files, names and texts masked
};

// Steps on the open vault, masking with the dictionary kept in `names` (the state's
// dictionary_cache). REQUIRES: the caller holds the vault lock for the whole call.

// Lists the conversation's messages, masks its title with its placeholder table
// (mask_cloud_title: a title cut at its limit is masked from the whole line it was cut from),
// and stores the placeholders the title added. Other "sohbet bulunamadı" when no conversation
// has `id`; nothing is written then. The title's entries stay stored when a later read fails.
Result<CloudCopy> load_cloud_copy(Vault& vault, DictionaryCache& names, const Clock& clock,
                                  std::string_view id);

// load_cloud_copy, then the counts and the preview of the copy. Writes what load_cloud_copy
// writes, so a later copy of the same title reuses the same placeholders.
Result<CloudSummary> load_cloud_summary(Vault& vault, DictionaryCache& names, const Clock& clock,
                                        std::string_view id);

// Splits a conversation's messages (in stored order) into a chat request. Other
// "sohbette mesaj yok" without messages, "son mesaj zaten yanıtlanmış" when the last role is not
// exactly "user", "mesajın gönderilecek hâli kasada yok" when the last has no sent form.
Result<ReplyRequestParts> reply_request_parts(std::span<const MessageRecord> messages);

// The conversation's ready files, oldest import first, each name and then each text masked with
// one table that grows from file to file (a value in several files keeps one placeholder). Each
// file's new placeholders are stored before the next file is masked; a failure to store ends the
// call and the entries of earlier files stay.
Result<std::vector<ChatFileText>> reply_file_texts(Vault& vault, DictionaryCache& names,
                                                   const Clock& clock,
                                                   std::string_view conversation_id);

// Steps of the cloud commands, each run through with_open_vault on the shared state; stored
// times come from state.clock.

// The cloud copy of the conversation (load_cloud_copy).
Result<CloudCopy> with_open_vault_load_conversation(AppState& state,
                                                    std::string_view conversation_id);

// Marks the conversation as copied to the cloud (locality "cloud"). An id of no conversation
// changes nothing and succeeds.
Result<void> with_open_vault_mark_cloud(AppState& state, std::string_view conversation_id);

// The request of a chat reply to the conversation's last message: reply_request_parts of its
// messages, then, only when they allow a reply, reply_file_texts.
Result<ReplyContext> with_open_vault_reply_context(AppState& state,
                                                   std::string_view conversation_id);

// `text` with every placeholder the conversation's table knows at this moment replaced by its
// real value; other placeholders stay. Reads the table afresh at each call and writes nothing.
Result<std::string> with_open_vault_unmask_text(AppState& state, std::string_view conversation_id,
                                                std::string_view text);

// The reply received so far (`reply`), unmasked with the conversation's table of this moment
// (ReplyUnmasker). Reads the table afresh at each call and writes nothing.
Result<std::string> with_open_vault_unmask_reply(AppState& state, std::string_view conversation_id,
                                                 ReplyUnmasker& reply);

// Stores a finished reply: the assistant message with the unmasked reply as content and `reply`
// as its sent form, then, in the order given, one document per artifact attached to that
// message, with title and content unmasked and the content as received as its masked copy.
// Answers the message's id. A document that cannot be stored ends the step with its error; the
// message and the documents stored before it stay.
Result<std::string> with_open_vault_store_reply(AppState& state, std::string_view conversation_id,
                                                std::string_view reply,
                                                std::span<const Artifact> artifacts);

}  // namespace mirvak
