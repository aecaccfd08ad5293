#pragma once

#include <functional>

namespace mirvak {

// Runs `task` on the default main loop, after the tasks posted before it (first in, first
// out, also across threads). Safe from any thread; from the main thread it runs later, never
// inside the caller. Tasks posted after the loop has ended never run.
void post_to_main_loop(std::function<void()> task);

// Marks the calling thread as the main thread (the one running the loop).
void mark_main_thread();
bool on_main_thread();

}  // namespace mirvak
