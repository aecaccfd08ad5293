#pragma once

#include "commands/command_table.h"

namespace mirvak {

// Registers masking_settings_get, masking_settings_set, dictionary_list, dictionary_add,
// dictionary_remove, masking_preview, masking_commit, mapping_table and masking_unmask. Each
// runs on the event loop and does its whole work on the open vault under one hold of the vault
// lock (with_open_vault). masking_commit stores the message and its new placeholders in one
// transaction: a failure leaves neither.
void register_masking_commands(CommandTable& table);

}  // namespace mirvak
