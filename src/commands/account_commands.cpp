#include "commands/account_commands.h"

#include "account/session_token.h"

namespace mirvak {

void register_account_commands(CommandTable& table) {
  table.add("account_logout", Runs::EventLoop, [](CommandContext& context) -> Result<void> {
    return delete_session_token(*context.state.credentials);
  });
}

}  // namespace mirvak
