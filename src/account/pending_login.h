#pragma once

#include <memory>

#include "account/pkce.h"
#include "base/cancel_signal.h"
#include "platform/loopback_listener.h"

namespace mirvak {

// One browser sign-in attempt, from its begin until a wait has taken it and ended. Released as
// a whole: the listener closes (its port refuses connections) and the verifier is wiped.
struct PendingLogin {
  LoopbackListener listener;
  PkcePair secrets;
  // Shared with the cancellation slot of the application state.
  std::shared_ptr<CancelSignal> cancel;
};

}  // namespace mirvak
