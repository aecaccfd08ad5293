#include "commands/cloud_commands.h"

#include <string>

#include "commands/arguments.h"
#include "commands/cloud_steps.h"
#include "commands/page_json.h"
#include "commands/with_open_vault.h"

namespace mirvak {

void register_cloud_commands(CommandTable& table) {
  table.add(
      "cloud_summary", Runs::EventLoop,
      [](CommandContext& context, std::string conversation_id) -> Result<CloudSummary> {
        const Clock& clock = *context.state.clock;
        return with_open_vault(context.state, [&](Vault& vault) {
          return load_cloud_summary(vault, clock, conversation_id);
        });
      },
      TextArg{"conversationId"});
}

}  // namespace mirvak
