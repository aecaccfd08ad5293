#include "app/command_table.h"

#include "commands/conversation_commands.h"

namespace mirvak {

CommandTable build_command_table() {
  CommandTable table;
  // Each area's register_*_commands(table) call goes here.
  register_conversation_commands(table);
  return table;
}

}  // namespace mirvak
