#pragma once

#include <cstddef>
#include <functional>

#include "base/result.h"

namespace mirvak {

// Runs `body` on a new thread whose stack is `stack_bytes` long and waits for it to end.
// Other holding the system's text when the thread cannot be created; `body` has not run then.
Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace mirvak
