#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace mirvak {

// An event on its way to the page, its payload as JSON text.
struct PageEvent {
  std::string name;
  std::string payload;
};

// The events the page has not taken yet, oldest first, handed out one delivery at a time.
// "chat-stream" carries the whole reply so far, so a newer one of a conversation replaces an
// older one still waiting: a page that falls behind gets the latest text, never a backlog.
// Safe from any thread.
class PageEventQueue {
 public:
  // Adds an event. True when no delivery is under way: the caller then starts one, which
  // calls take() until it answers nothing.
  bool push(std::string_view name, const Json& payload);

  // The next event to deliver; nullopt ends the delivery (the next push starts another).
  std::optional<PageEvent> take();

 private:
  struct Waiting {
    std::string name;
    Json payload;  // written as text only when taken: a replaced one never is
    std::optional<std::string> conversation;  // of a "chat-stream" event
  };

  std::mutex mutex_;
  std::deque<Waiting> waiting_;  // guarded by mutex_
  bool delivering_ = false;      // guarded by mutex_
};

}  // namespace mirvak
