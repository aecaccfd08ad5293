#pragma once

#include <string>

#include "commands/command_table.h"
#include "platform/clock.h"

namespace mirvak {

// Registers vault_backup and vault_restore, both as tasks: each waits for a file dialog without
// holding the vault lock.
void register_backup_commands(CommandTable& table);

// The file name the save dialog suggests for a backup taken at `now`: "Mirvak-Kasa-", the local
// date as YYYY-MM-DD, ".mirvakkasa".
std::string backup_file_name(UtcTime now);

}  // namespace mirvak
