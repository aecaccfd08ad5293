#pragma once

#include "commands/command_table.h"

namespace mirvak {

// The commands the page can call. Each area adds its own through a register_*_commands(table)
// call in build_command_table().
CommandTable build_command_table();

}  // namespace mirvak
