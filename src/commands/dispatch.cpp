#include "commands/dispatch.h"

#include "commands/extraction_job.h"
#include "platform/wipe_json.h"

namespace mirvak {

std::string unknown_command_message(std::string_view name) {
  return "command " + std::string(name) + " not found";
}

Dispatcher::~Dispatcher() {
  runtime_.wait_until_idle();
  // Extractions are started by commands and use the state and the events; without a state no
  // command ran.
  if (AppState* state = state_.load(); state != nullptr) wait_for_extractions_idle(*state);
}

bool Dispatcher::dispatch(CommandCall call) {
  const Command* command = table_.find(call.name);
  if (command == nullptr) return false;
  if (command->runs == Runs::EventLoop) {
    run(*command, call);
  } else {
    // The dispatcher keeps a share of the call to answer it when no thread can take it.
    auto held = std::make_shared<CommandCall>(std::move(call));
    if (auto started = runtime_.spawn([this, command, held] { run(*command, *held); }); !started) {
      wipe_json_strings(held->arguments);
      held->responder->reject(started.error());
    }
  }
  return true;
}

void Dispatcher::run(const Command& command, CommandCall& call) {
  Result<Json> answer = AppError::other("");
  AppState* state = state_.load();
  if (state == nullptr) {
    answer = AppError::other("state not managed for field `state` on command `" + call.name + "`");
  } else {
    CommandContext context{app_, *state};
    try {
      answer = command.run(context, call.arguments);
    } catch (...) {
      // An unexpected failure; a lock held on the way out is poisoned by its guard. The
      // exception's own text is the library's English and may quote the input: not shown.
      answer = AppError::other(std::string(kUnexpectedFailureText));
    }
  }
  // Passwords and recovery phrases arrive as JSON strings.
  wipe_json_strings(call.arguments);
  if (answer) {
    call.responder->resolve(answer->dump(-1, ' ', false, Json::error_handler_t::replace));
    // The answer may carry a recovery phrase (vault_create).
    wipe_json_strings(*answer);
  } else {
    call.responder->reject(answer.error());
  }
}

}  // namespace mirvak
