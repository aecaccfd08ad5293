#pragma once

#include <httplib.h>

#include <thread>

namespace mirvak::testing {

// Binds `server` (its handlers already set) to a free port of 127.0.0.1 and serves it from
// `thread`; returns the port once the server's loop has begun. Its stop() ends only a loop that
// has begun: a stop that came first would leave the thread serving for ever.
int serve_on_loopback(httplib::Server& server, std::thread& thread);

}  // namespace mirvak::testing
