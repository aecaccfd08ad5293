#pragma once

#include "commands/command_table.h"

namespace mirvak {

// Registers the chat commands:
// - chat_reply {"conversationId"} (task): asks the cloud for the answer to the conversation's
//   last user message, emits "chat-stream" {conversationId, text} with the whole reply so far,
//   unmasked, after each text piece, and stores the reply and its documents only when the stream
//   ends with its finish event; answers the new message's id. A cancelled, broken or failed reply
//   stores nothing (the file texts' new placeholders stay). A 401 removes the session token it
//   was sent with.
// - chat_status (task): whether the cloud chat is open for the signed-in account; false without
//   a token. A 401 keeps the token.
// - chat_cancel (event loop): stops the reply in progress, if any.
void register_chat_commands(CommandTable& table);

}  // namespace mirvak
