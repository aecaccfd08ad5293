#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "base/json.h"
#include "commands/command_table.h"
#include "commands/task_runtime.h"
#include "platform/page_call.h"

namespace mirvak {

// The text the shell rejects a call with when its name is no command.
std::string unknown_command_message(std::string_view name);

// Finds commands by exact name, decodes their arguments and answers their calls.
class Dispatcher {
 public:
  Dispatcher(const CommandTable& table, AppHandle app, TaskRuntime& runtime)
      : table_(table), app_(app), runtime_(runtime) {}

  // Registers the shared state; called once by the set-up step before calls are served.
  void set_state(AppState* state) { state_.store(state); }

  // Called on the event loop for every call. False when the name is not a command: the call
  // is left unanswered for the shell. True when the call has been answered (event-loop
  // commands) or handed to a task that will answer it exactly once.
  bool dispatch(CommandCall call);

 private:
  void run(const Command& command, CommandCall& call);

  const CommandTable& table_;
  AppHandle app_;
  TaskRuntime& runtime_;
  std::atomic<AppState*> state_{nullptr};
};

}  // namespace mirvak
