#pragma once

#include <string_view>

#include "base/json.h"

namespace mirvak {

// Sends named events to the page ("chat-stream", "files-changed"). Safe from any thread;
// events from one thread arrive in the order they were emitted.
class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  virtual void emit(std::string_view event, const Json& payload) = 0;
};

}  // namespace mirvak
