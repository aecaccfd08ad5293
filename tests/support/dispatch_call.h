#pragma once

#include <string>

#include "base/json.h"
#include "commands/dispatch.h"
#include "support/recording_responder.h"

namespace mirvak::testing {

// Calls `name` through `dispatcher` as the event loop does and waits for the call's answer. A
// name the dispatcher does not take, a call never answered or answered twice fails the test;
// an unanswered call reads as the rejection "unanswered".
RecordingResponder::Answer dispatch_and_wait(Dispatcher& dispatcher, const std::string& name,
                                             Json arguments);

}  // namespace mirvak::testing
