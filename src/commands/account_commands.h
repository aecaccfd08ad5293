#pragma once

#include "commands/command_table.h"

namespace mirvak {

// Registers the account commands: account_logout, on the event loop, removes the stored session
// token (null; the store's Keychain error); it cancels nothing and leaves the vault alone.
void register_account_commands(CommandTable& table);

}  // namespace mirvak
