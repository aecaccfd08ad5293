#pragma once

#include "commands/command_table.h"

namespace mirvak {

// Registers cloud_summary: on the event loop, under one hold of the vault lock, what a cloud
// copy of the conversation "conversationId" would hold (CloudSummary). It stores the title's new
// placeholders, so the copy that follows sends the same title.
void register_cloud_commands(CommandTable& table);

}  // namespace mirvak
