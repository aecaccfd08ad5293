#pragma once

#include <cstddef>
#include <functional>

namespace mirvak {

// Runs body(0), ..., body(count - 1), each once, on at most `threads` threads (the calling thread
// is one of them), and returns when every one has ended. Tasks start in index order, so the
// longest should come first. Where the system refuses a further thread, the threads running
// already take its share; with `threads` of 1 or less everything runs on the calling thread.
// `body` must not throw and must be safe to call from several threads at once.
void run_tasks_in_parallel(std::size_t count, std::size_t threads,
                           const std::function<void(std::size_t)>& body);

}  // namespace mirvak
