/*
 * Finds processes below another by reading /proc once into a table and climbing from each process
 * of the wanted name through its parents. The climb succeeds when it meets the root, and gives up
 * at process 1, at 0 or at a parent the table lacks. It starts at the parent, so the root is not
 * among its own descendants.
 */
#include "support/process_tree.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace mirvak::testing {
namespace {

struct ProcessEntry {
  pid_t parent = 0;
  std::string name;
  char state = '?';
};

// /proc/<pid>/stat: "pid (comm) state ppid ..."; the name may hold spaces and parentheses, so
// it ends at the last ')'.
std::map<pid_t, ProcessEntry> process_table() {
  std::map<pid_t, ProcessEntry> table;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string file = entry.path().filename().string();
    if (file.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string line;
    // A process may end between the listing and this read; it is then left out.
    if (!std::getline(in, line)) continue;
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    ProcessEntry process;
    process.name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 1));
    rest >> process.state >> process.parent;
    table[static_cast<pid_t>(std::stol(file))] = process;
  }
  return table;
}

}  // namespace

std::vector<pid_t> descendants_named(pid_t root, std::string_view name) {
  const auto table = process_table();
  std::vector<pid_t> found;
  for (const auto& [pid, process] : table) {
    // A zombie keeps its entry until its parent reaps it, but it no longer runs.
    if (process.name != name || process.state == 'Z') continue;
    for (pid_t up = process.parent; up > 1;) {
      if (up == root) {
        found.push_back(pid);
        break;
      }
      const auto parent = table.find(up);
      if (parent == table.end()) break;
      up = parent->second.parent;
    }
  }
  return found;
}

pid_t web_process_of(pid_t shell) {
  // The kernel cuts names to 15 bytes, so the 16 letters of WebKitWebProcess lose the last one.
  const auto found = descendants_named(shell, "WebKitWebProces");
  return found.size() == 1 ? found.front() : -1;
}

}  // namespace mirvak::testing
