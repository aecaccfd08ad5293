#pragma once

#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/opener.h"

namespace mirvak {

// What a command body reaches of the running shell: dialogs, the opener and page events.
// The services outlive every command; tests pass their own.
struct AppHandle {
  Dialogs& dialogs;
  Opener& opener;
  EventEmitter& events;
};

}  // namespace mirvak
