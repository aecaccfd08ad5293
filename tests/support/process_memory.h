#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace mirvak::testing {

// How often `needle` occurs in the writable memory of process `pid` (a child of the test, or a
// process the test may trace), read through /proc/<pid>/mem. Mappings larger than 4 GiB (the
// sanitizer's shadow, reserved address space) are skipped. Nothing when the memory cannot be
// read at all.
std::optional<std::size_t> count_in_process_memory(pid_t pid, std::string_view needle);

}  // namespace mirvak::testing
