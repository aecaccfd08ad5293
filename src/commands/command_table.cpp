/*
 * Looks up commands and their arguments by name and words the errors for arguments that fail to
 * decode.
 */
#include "commands/command_table.h"

namespace mirvak {

// The pointer refers into the map, so it stays valid while the entry exists; registering the same
// name again changes the command it points to.
const Command* CommandTable::find(std::string_view name) const {
  const auto found = commands_.find(name);
  return found == commands_.end() ? nullptr : &found->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> names;
  for (const auto& [name, command] : commands_) names.push_back(name);
  return names;
}

// A key present with a JSON null gives a pointer to that null, not a null pointer, so a decoder
// can tell it from a missing key.
const Json* CommandTable::find_argument(const Json& arguments, std::string_view key) {
  if (!arguments.is_object()) return nullptr;
  const auto found = arguments.find(std::string(key));
  return found == arguments.end() ? nullptr : &*found;
}

AppError CommandTable::argument_error(const std::string& command, std::string_view key,
                                      const std::string& description) {
  return AppError::other("command " + command + ": argument " + std::string(key) + ": " +
                         description);
}

}  // namespace mirvak
