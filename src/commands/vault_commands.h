#pragma once

#include "commands/command_table.h"

namespace mirvak {

// Registers the vault lifecycle commands: vault_status, vault_create, the three unlocks,
// vault_lock, vault_set_password, vault_remove_password, vault_prefs_get, vault_set_auto_lock,
// vault_reveal, vault_destroy and vault_discard_restored (the removal of a restored copy that no
// unlock has opened, which needs no typed confirmation). All run on the event loop.
//
// Locking: status, create, the unlocks, lock, destroy and the discard take the vault lock
// themselves and answer Other "kilit" when it is poisoned; they derive or read keys, open the
// database and remove files outside it and hold it only to look at, install or take out the open
// vault. Setting and removing the password and the auto-lock preference run through with_open_vault
// and hold the lock for their whole work, key derivations included.
void register_vault_commands(CommandTable& table);

}  // namespace mirvak
