#include "app/command_table.h"

namespace mirvak {

CommandTable build_command_table() {
  CommandTable table;
  // Each area's register_*_commands(table) call goes here.
  return table;
}

}  // namespace mirvak
