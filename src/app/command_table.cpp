#include "app/command_table.h"

#include "commands/backup_commands.h"
#include "commands/document_commands.h"
#include "commands/file_commands.h"

namespace mirvak {

CommandTable build_command_table() {
  CommandTable table;
  register_file_commands(table);
  register_document_commands(table);
  register_backup_commands(table);
  return table;
}

}  // namespace mirvak
