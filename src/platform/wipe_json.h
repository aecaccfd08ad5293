#pragma once

#include "base/json.h"

namespace mirvak {

// Overwrites and empties every string value within `root` (keys stay as they are), for JSON
// that held a password, a recovery phrase or a token. Walks with a stack of its own: a value
// nested many thousands of levels deep must not exhaust the thread's stack.
void wipe_json_strings(Json& root);

}  // namespace mirvak
