/*
 * Connects the page's conversation and message calls to the two stores. The argument descriptors
 * after each lambda name the JSON keys in the order of its parameters; the dispatcher runs the
 * decoded call and sends back the Result the lambda returns. The handlers keep nothing between
 * calls and share only the context's state.
 */
#include "commands/conversation_commands.h"

#include <optional>
#include <string>
#include <vector>

#include "commands/arguments.h"
#include "commands/page_json.h"
#include "commands/with_open_vault.h"
#include "vault/stores/conversations_store.h"
#include "vault/stores/messages_store.h"

namespace mirvak {

void register_conversation_commands(CommandTable& table) {
  table.add("conversation_list", Runs::EventLoop,
            [](CommandContext& context) -> Result<std::vector<ConversationSummary>> {
              return with_open_vault(context.state,
                                     [](Vault& vault) { return list_conversations(vault); });
            });

  table.add(
      "conversation_create", Runs::EventLoop,
      [](CommandContext& context, std::string title) -> Result<std::string> {
        // Dereferenced without a check, so the state needs its clock set before this command is
        // served.
        const Clock& clock = *context.state.clock;
        return with_open_vault(
            context.state, [&](Vault& vault) { return create_conversation(vault, clock, title); });
      },
      TextArg{"title"});

  table.add(
      "conversation_rename", Runs::EventLoop,
      [](CommandContext& context, std::string conversation_id, std::string title) -> Result<void> {
        // The arguments are captured by reference; they are the outer lambda's own parameters and
        // live until the store call has returned.
        return with_open_vault(context.state, [&](Vault& vault) {
          return rename_conversation(vault, conversation_id, title);
        });
      },
      TextArg{"conversationId"}, TextArg{"title"});

  table.add(
      "conversation_delete", Runs::EventLoop,
      [](CommandContext& context, std::string conversation_id) -> Result<void> {
        return with_open_vault(context.state, [&](Vault& vault) {
          return delete_conversation(vault, conversation_id);
        });
      },
      TextArg{"conversationId"});

  table.add(
      "message_list", Runs::EventLoop,
      [](CommandContext& context,
         std::string conversation_id) -> Result<std::vector<MessageRecord>> {
        return with_open_vault(context.state,
                               [&](Vault& vault) { return list_messages(vault, conversation_id); });
      },
      TextArg{"conversationId"});

  // The first three parameters have the same type, so descriptors listed in another order would
  // still compile and put, for example, the role into the content.
  table.add(
      "message_append", Runs::EventLoop,
      [](CommandContext& context, std::string conversation_id, std::string role,
         std::string content, std::optional<std::string> sent_content) -> Result<std::string> {
        const Clock& clock = *context.state.clock;
        return with_open_vault(context.state, [&](Vault& vault) {
          // An absent sentContent stays no value, while "" becomes a present view of length zero.
          // The view points into sent_content, which must stay unchanged until append_message
          // returns.
          std::optional<std::string_view> sent;
          if (sent_content) sent = *sent_content;
          return append_message(vault, clock, conversation_id, role, content, sent);
        });
      },
      TextArg{"conversationId"}, TextArg{"role"}, TextArg{"content"},
      OptionalTextArg{"sentContent"});
}

}  // namespace mirvak
