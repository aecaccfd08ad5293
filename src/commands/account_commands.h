#pragma once

#include "commands/command_table.h"

namespace mirvak {

// Registers the account commands: account_status (task) answers {"signedIn", "profile"}: not
// signed in without a stored token; the profile, or null when the cloud cannot be reached;
// signed out when the cloud refuses the token with 401 (the token is removed, the store's
// Keychain error when that fails). account_logout, on the event loop, removes the stored session
// token (null; the store's Keychain error); it cancels nothing and leaves the vault alone.
void register_account_commands(CommandTable& table);

}  // namespace mirvak
