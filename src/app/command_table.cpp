#include "app/command_table.h"

#include "commands/document_commands.h"

namespace mirvak {

CommandTable build_command_table() {
  CommandTable table;
  // Each area's register_*_commands(table) call goes here.
  register_document_commands(table);
  return table;
}

}  // namespace mirvak
