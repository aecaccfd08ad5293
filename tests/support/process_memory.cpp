/*
 * Counts a byte string in another process: the writable ranges listed in its maps file are read in
 * pieces of 1 MiB through its mem file and searched. The end of one piece is moved to the front of
 * the buffer before the next is read, so that a match may lie across the two. An empty result
 * means that nothing was read, which differs from a count of zero.
 */
#include "support/process_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mirvak::testing {
namespace {

constexpr std::uint64_t kLargestMapping = std::uint64_t{4} << 30;
constexpr std::size_t kChunk = std::size_t{1} << 20;

}  // namespace

std::optional<std::size_t> count_in_process_memory(pid_t pid, std::string_view needle) {
  if (needle.empty()) return std::nullopt;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream maps(proc + "/maps");
  const int memory = ::open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (!maps || memory < 0) {
    if (memory >= 0) ::close(memory);
    return std::nullopt;
  }
  std::size_t count = 0;
  bool read_any = false;
  // Room for one piece plus the carried tail, which is at most one byte shorter than the needle.
  std::vector<char> buffer(kChunk + needle.size());
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, permissions;
    fields >> range >> permissions;
    const auto dash = range.find('-');
    if (dash == std::string::npos || permissions.size() < 2 || permissions[1] != 'w') continue;
    const std::uint64_t start = std::stoull(range.substr(0, dash), nullptr, 16);
    const std::uint64_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    if (end <= start || end - start > kLargestMapping) continue;
    // Chunks overlap by the needle's length, so a match across their border is seen once.
    std::size_t carried = 0;
    for (std::uint64_t at = start; at < end; at += kChunk) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, end - at));
      const ssize_t got = ::pread(memory, buffer.data() + carried, want, static_cast<off_t>(at));
      // An unreadable piece breaks the run of bytes: a tail kept across it would join bytes that
      // are not neighbours.
      if (got <= 0) {
        carried = 0;
        continue;
      }
      read_any = true;
      const std::string_view data(buffer.data(), carried + static_cast<std::size_t>(got));
      // The search moves on by one byte, so overlapping matches count: "aa" occurs twice in "aaa".
      for (std::size_t found = data.find(needle); found != std::string_view::npos;
           found = data.find(needle, found + 1)) {
        ++count;
      }
      // For a 5-byte needle 4 bytes are carried, too few to hold a whole match, so none is counted
      // twice.
      carried = std::min(needle.size() - 1, data.size());
      std::copy(data.end() - static_cast<std::ptrdiff_t>(carried), data.end(), buffer.begin());
    }
  }
  ::close(memory);
  if (!read_any) return std::nullopt;
  return count;
}

}  // namespace mirvak::testing
