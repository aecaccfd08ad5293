#pragma once

#include "commands/command_table.h"

namespace mirvak {

// Registers conversation_list, conversation_create, conversation_rename, conversation_delete,
// message_list and message_append. Each runs on the event loop and performs one store
// operation on the open vault through with_open_vault, passing its arguments unchanged; every
// check and refusal text is the store's.
void register_conversation_commands(CommandTable& table);

}  // namespace mirvak
