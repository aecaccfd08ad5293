#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "commands/app_handle.h"
#include "commands/app_state.h"
#include "platform/secret.h"

namespace mirvak {

// Where a command runs: to completion on the event loop, or as a task on a worker thread.
enum class Runs { EventLoop, Task };

// What every command body receives before its named arguments.
struct CommandContext {
  AppHandle& app;
  AppState& state;
};

// A command with its arguments already bound: decodes the arguments object and runs the body.
using CommandFn = std::function<Result<Json>(CommandContext&, const Json& arguments)>;

struct Command {
  Runs runs;
  CommandFn run;
  // The keys of the arguments object the command reads, in the order it decodes them.
  std::vector<std::string> argument_keys;
};

// Wipes decoded text arguments once a call is done with them: passwords and phrases arrive as
// texts, and a moved short string keeps its bytes in the moved-from object.
template <class T>
void wipe_argument(T&) {}
inline void wipe_argument(std::string& text) { wipe(text); }
template <class T>
void wipe_argument(std::optional<T>& slot) {
  if (slot) wipe_argument(*slot);
}

// The answer of a body as JSON: null for Result<void>, else the value through to_json.
template <class R>
Result<Json> command_answer(Result<R>&& result) {
  if (!result) return std::move(result).error();
  if constexpr (std::is_void_v<R>) {
    return Json(nullptr);
  } else {
    return Json(std::move(*result));
  }
}

// The commands the page can call, by exact name.
//
//   table.add("conversation_rename", Runs::EventLoop,
//             [](CommandContext& ctx, std::string id, std::string title) -> Result<void> {...},
//             TextArg{"id"}, TextArg{"title"});
class CommandTable {
 public:
  // Registers `name`; `body(ctx, decoded arguments...)` returns Result<T>. The arguments are
  // decoded in the order given; the first that fails answers the call and the body is not run.
  template <class Body, class... Args>
  void add(std::string name, Runs runs, Body body, Args... args) {
    std::string label = name;
    std::vector<std::string> keys{std::string(args.key)...};
    commands_.insert_or_assign(
        std::move(name),
        Command{runs,
                [label = std::move(label), body = std::move(body),
                 decoders = std::make_tuple(std::move(args)...)](
                    CommandContext& context, const Json& arguments) -> Result<Json> {
                  return run_with_arguments(label, body, decoders, context, arguments,
                                            std::index_sequence_for<Args...>{});
                },
                std::move(keys)});
  }

  // The command of exactly this name (no trimming, case counts), or null.
  const Command* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  template <class Body, class Decoders, std::size_t... I>
  static Result<Json> run_with_arguments(const std::string& command, const Body& body,
                                         const Decoders& decoders, CommandContext& context,
                                         const Json& arguments, std::index_sequence<I...>) {
    std::tuple<std::optional<typename std::tuple_element_t<I, Decoders>::type>...> values;
    std::optional<AppError> failure;
    auto decode_one = [&](const auto& decoder, auto& slot) {
      const Json* value = find_argument(arguments, decoder.key);
      auto decoded = decoder.decode(value);
      if (!decoded) {
        failure = argument_error(command, decoder.key, decoded.error().text());
        return false;
      }
      slot.emplace(std::move(*decoded));
      wipe_argument(*decoded);
      return true;
    };
    (void)decode_one;  // unused for commands without arguments
    (void)(decode_one(std::get<I>(decoders), std::get<I>(values)) && ...);
    if (failure) {
      (wipe_argument(std::get<I>(values)), ...);
      return *failure;
    }
    auto answer = command_answer(body(context, std::move(*std::get<I>(values))...));
    (wipe_argument(std::get<I>(values)), ...);
    return answer;
  }

  static const Json* find_argument(const Json& arguments, std::string_view key);
  static AppError argument_error(const std::string& command, std::string_view key,
                                 const std::string& description);

  std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace mirvak
