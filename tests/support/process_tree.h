#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

namespace mirvak::testing {

// The living processes below `root` (children, their children, ...) whose name (the kernel's
// `comm`, at most 15 bytes) is `name`.
std::vector<pid_t> descendants_named(pid_t root, std::string_view name);

// The page's web process of the shell started as `shell`: the one descendant of that name.
// -1 when there is none or more than one.
pid_t web_process_of(pid_t shell);

}  // namespace mirvak::testing
