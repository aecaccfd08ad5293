/*
 * Fills one table by passing it to the register function of each command area, then returns it by
 * value. A new area needs its header and its call here, otherwise its commands are missing from
 * the table that run() gives to the dispatcher.
 */
#include "app/command_table.h"

#include "commands/account_commands.h"
#include "commands/backup_commands.h"
#include "commands/chat_commands.h"
#include "commands/cloud_commands.h"
#include "commands/conversation_commands.h"
#include "commands/document_commands.h"
#include "commands/file_commands.h"
#include "commands/masking_commands.h"
#include "commands/remote_commands.h"
#include "commands/sign_in_commands.h"
#include "commands/vault_commands.h"

namespace mirvak {

CommandTable build_command_table() {
  CommandTable table;
  register_vault_commands(table);
  register_backup_commands(table);
  register_conversation_commands(table);
  register_masking_commands(table);
  register_file_commands(table);
  register_document_commands(table);
  register_cloud_commands(table);
  register_account_commands(table);
  register_sign_in_commands(table);
  register_chat_commands(table);
  register_remote_commands(table);
  return table;
}

}  // namespace mirvak
