/*
 * Connects the preview and the upload of a conversation's cloud copy to the vault steps and the
 * cloud call. Both commands build the copy through load_cloud_copy, so the summary describes what
 * a send would carry as long as the conversation stays unchanged. cloud_send reads, uploads and
 * marks in turn, and the first stage that fails ends it.
 */
#include "commands/cloud_commands.h"

#include <string>
#include <vector>

#include "account/cloud_api.h"
#include "account/cloud_import.h"
#include "commands/arguments.h"
#include "commands/cloud_steps.h"
#include "commands/with_open_vault.h"

namespace mirvak {

void register_cloud_commands(CommandTable& table) {
  table.add(
      "cloud_summary", Runs::EventLoop,
      [](CommandContext& context, std::string conversation_id) -> Result<CloudSummary> {
        const Clock& clock = *context.state.clock;
        return with_open_vault(context.state, [&](Vault& vault) {
          return load_cloud_summary(vault, context.state.dictionary_cache, clock, conversation_id);
        });
      },
      TextArg{"conversationId"});

  table.add(
      "cloud_send", Runs::Task,
      [](CommandContext& context, std::string conversation_id) -> Result<std::string> {
        auto copy = with_open_vault_load_conversation(context.state, conversation_id);
        if (!copy) return copy.error();
        // Messages without a sent form are only counted in skipped: three of them give an empty
        // list with skipped at 3, and the command ends here.
        if (copy->messages.empty()) {
          return AppError::other("buluta gönderilecek maskelenmiş mesaj yok");
        }
        std::vector<ChatHistoryItem> messages;
        messages.reserve(copy->messages.size());
        for (CloudMessage& message : copy->messages) {
          messages.push_back({std::move(message.role), std::move(message.sent_content)});
        }
        auto answer = cloud_api_call(context.state.cloud, *context.state.credentials, "POST",
                                     kCloudImportPath, {}, cloud_import_body(copy->title, messages),
                                     kMaxCloudImportAnswerBytes);
        if (!answer) return answer.error();
        // Marked before the thread id is taken from the answer, so the mark does not depend on
        // finding one.
        if (auto marked = with_open_vault_mark_cloud(context.state, conversation_id); !marked) {
          return marked.error();
        }
        return cloud_import_thread_id(*answer);
      },
      TextArg{"conversationId"});
}

}  // namespace mirvak
