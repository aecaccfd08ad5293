#pragma once

#include <string_view>

#include "base/json.h"

namespace mirvak {

// Sends named events to the page ("chat-stream", "files-changed"). Safe from any thread;
// events from one thread arrive in the order they were emitted, except that a "chat-stream"
// event the page has not taken yet gives way to a newer one of the same conversation.
class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  virtual void emit(std::string_view event, const Json& payload) = 0;
};

}  // namespace mirvak
