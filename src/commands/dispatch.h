#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "base/json.h"
#include "commands/command_table.h"
#include "commands/task_runtime.h"
#include "platform/page_call.h"

namespace mirvak {

// The text the shell rejects a call with when its name is no command.
std::string unknown_command_message(std::string_view name);

// The Other text of a command that failed by throwing.
inline constexpr std::string_view kUnexpectedFailureText =
    "Beklenmeyen bir iç hata oluştu; işlem tamamlanmadı. Yeniden deneyin; sorun sürerse "
    "uygulamayı yeniden başlatın.";

// Finds commands by exact name, decodes their arguments and answers their calls. Long commands
// run on the dispatcher's own task runtime.
// REQUIRES: the table, the services of `app` and the state outlive the dispatcher, whose
// destruction waits for every task it started and every background extraction.
class Dispatcher {
 public:
  // `start_thread` starts the tasks' threads (replaced by tests).
  Dispatcher(const CommandTable& table, AppHandle app,
             TaskRuntime::ThreadStarter start_thread = TaskRuntime::start_detached_thread)
      : table_(table), app_(app), runtime_(std::move(start_thread)) {}
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;
  ~Dispatcher();

  // Registers the shared state; called once by the set-up step before calls are served.
  void set_state(AppState* state) { state_.store(state); }

  // Called on the event loop for every call. False when the name is not a command: the call
  // is left unanswered for the shell. True when the call has been answered (event-loop
  // commands, and a task that no thread could be started for) or handed to a task that will
  // answer it exactly once.
  bool dispatch(CommandCall call);

 private:
  void run(const Command& command, CommandCall& call);

  const CommandTable& table_;
  AppHandle app_;
  std::atomic<AppState*> state_{nullptr};
  // Last, so that it is destroyed first: its tasks use everything above.
  TaskRuntime runtime_;
};

}  // namespace mirvak
