// The page's command wrappers (ui/src/bridge/commands.ts) against the table the core serves: a
// command renamed, added or dropped on one side, or an argument key spelled differently, fails
// here instead of at the first call in the running application.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_table.h"
#include "base/app_error.h"
#include "support/file_text.h"

namespace mirvak {
namespace {

// Text of blanks alone gives an empty string, which literal_keys relies on to skip an entry that
// holds nothing. Once a first non-blank character exists a last one does too, so only the first
// search needs a check.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// The top-level keys of the object literal whose opening brace is at `open`: `{ id, title: t }`
// gives id and title. Nested objects, calls and ternaries stay inside their entry.
std::vector<std::string> literal_keys(const std::string& source, std::size_t open) {
  std::vector<std::string> keys;
  int depth = 0;
  // The scan starts on the brace itself, which takes depth to 1, while the first entry starts one
  // character later. If `open` is npos the loop never runs and the result is empty.
  std::size_t entry = open + 1;
  for (std::size_t at = open; at < source.size(); ++at) {
    const char c = source[at];
    if (c == '{' || c == '(' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ')' || c == ']') {
      --depth;
    }
    // Depth is updated before this test, so it reaches 0 only on the bracket that closes the
    // literal. That bracket ends the last entry just as a comma would.
    const bool closes = depth == 0;
    // Only commas at depth 1 separate entries. In `{ id, title: trim(title, 1), }` the comma
    // before the 1 is at depth 2 and is passed over.
    if ((depth == 1 && c == ',') || closes) {
      const std::string text = trimmed(std::string_view(source).substr(entry, at - entry));
      // The key ends at the first colon, so the second colon of `password: x ? x : null` does no
      // harm. A shorthand entry such as `start` has no colon, and substr then takes it whole. The
      // blank text after a trailing comma adds no key.
      if (!text.empty()) keys.push_back(trimmed(text.substr(0, text.find(':'))));
      entry = at + 1;
    }
    if (closes) break;
  }
  return keys;
}

// Each command the wrappers call, with the keys of the arguments object they send.
std::map<std::string, std::vector<std::string>> page_calls(const std::string& source) {
  std::map<std::string, std::vector<std::string>> calls;
  // The opening angle bracket is part of the marker, so a mention of the function without a type
  // argument, as in an import, is not taken for a call.
  const std::string marker = "callCommand<";
  for (auto at = source.find(marker); at != std::string::npos; at = source.find(marker, at + 1)) {
    // Looking for the parenthesis and quote together steps over the type argument, whatever it
    // holds, for example `string | null`.
    const auto name_start = source.find("(\"", at);
    if (name_start == std::string::npos) break;
    const auto name_end = source.find('"', name_start + 2);
    const std::string name = source.substr(name_start + 2, name_end - name_start - 2);
    std::vector<std::string> keys;
    const auto next = source.find_first_not_of(" \t\r\n", name_end + 1);
    // A comma after the name means that an arguments object follows. Without this condition a call
    // with no arguments would be given the braces of some later wrapper.
    if (source[next] == ',') keys = literal_keys(source, source.find('{', next));
    // The map keeps one entry per name, so a second call would replace the keys of the first; the
    // duplicate is reported before that happens.
    EXPECT_FALSE(calls.contains(name)) << name << " is called by two wrappers";
    calls[name] = keys;
  }
  return calls;
}

TEST(PageCommands, EveryWrapperCallsACommandOfTheTableWithItsArgumentKeys) {
  const std::string source =
      testing::read_file_text(MIRVAK_SOURCE_DIR "/ui/src/bridge/commands.ts");
  // Stops here on an empty source, which would otherwise show up as a missing wrapper for every
  // command of the table.
  ASSERT_FALSE(source.empty());
  const auto calls = page_calls(source);
  const CommandTable table = build_command_table();

  for (const auto& [name, keys] : calls) {
    SCOPED_TRACE(name);
    const Command* command = table.find(name);
    if (command == nullptr) {
      // Records the failure and goes on, so one run lists every unknown command and the null
      // pointer is not used below.
      ADD_FAILURE() << "the page calls a command the core does not serve";
      continue;
    }
    // Compared as sets because the order of the keys in the object does not matter.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()),
              std::set<std::string>(command->argument_keys.begin(), command->argument_keys.end()));
  }
  // The other direction: the loop above visits only what the page calls and cannot notice a
  // command that has no wrapper.
  for (const auto& name : table.names()) {
    EXPECT_TRUE(calls.contains(name)) << "the page has no wrapper for " << name;
  }
}

// Tries page_calls on fixed text, so a fault in the reader can be told from a real mismatch with
// the table. The samples cover no arguments, a ternary, a nested call with a trailing comma, a
// nested object and shorthand keys.
TEST(PageCommands, ReadsNamesAndTopLevelKeysOfTheWrappers) {
  const auto calls = page_calls(R"(
export const a = () => callCommand<string | null>("vault_status");
export const b = (x: string | null) =>
  callCommand<Thing[]>("vault_create", { password: x ? x : null });
export const c = (id: Id, title: string) => callCommand<null>("conversation_rename", {
    conversationId: id,
    title: trim(title, 1),
  });
export const d = (r: R) => callCommand<M>("masking_preview", { request: { a: r.a, b: r.b } });
export const e = (start: string, end: string) => callCommand<E>("calendar_events", { start, end });
)");
  const std::map<std::string, std::vector<std::string>> expected = {
      {"vault_status", {}},
      {"vault_create", {"password"}},
      {"conversation_rename", {"conversationId", "title"}},
      {"masking_preview", {"request"}},
      {"calendar_events", {"start", "end"}},
  };
  EXPECT_EQ(calls, expected);
}

// The kinds a refused call carries, as the page names them in its ErrorKind type.
TEST(PageCommands, ThePagesErrorKindsAreTheKindsTheCoreSends) {
  const std::string source = testing::read_file_text(MIRVAK_SOURCE_DIR "/ui/src/bridge/ipc.ts");
  const auto start = source.find("export type ErrorKind =");
  ASSERT_NE(start, std::string::npos);
  // Takes the union's text up to its first semicolon, so quoted strings further on in the source
  // are not read as kinds.
  const std::string type = source.substr(start, source.find(';', start) - start);
  std::set<std::string> page;
  for (auto open = type.find('"'); open != std::string::npos; open = type.find('"', open + 1)) {
    const auto close = type.find('"', open + 1);
    page.insert(type.substr(open + 1, close - open - 1));
    // Moves to the closing quote, so the next search starts after it. Otherwise that quote would
    // be taken as the start of another name.
    open = close;
  }
  // The core's names come from this list alone, so a new kind has to be added here to be compared.
  // The texts are empty because only the kind's name is read.
  const AppError every_kind[] = {
      AppError::vault_missing(),
      AppError::vault_locked(),
      AppError::vault_already_exists(),
      AppError::wrong_key(),
      AppError::invalid_recovery_phrase(""),
      AppError::keychain(""),
      AppError::unknown_rule(""),
      AppError::database(""),
      AppError::io(""),
      AppError::network(""),
      AppError::sign_in(""),
      AppError::session_expired(),
      AppError::chat_unavailable(),
      AppError::other(""),
      AppError::cancelled(""),
  };
  std::set<std::string> core;
  for (const AppError& error : every_kind) core.insert(std::string(app_error_kind_name(error)));
  EXPECT_EQ(page, core);
}

}  // namespace
}  // namespace mirvak
