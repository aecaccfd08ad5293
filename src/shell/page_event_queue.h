#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace mirvak {

// An event on its way to the page, its payload as JSON text; or, when `answer` is set, the
// answer of a call, to be sent at once.
struct PageEvent {
  std::string name;
  std::string payload;
  std::function<void()> answer;
};

// The events the page has not taken yet, oldest first, handed out one delivery at a time.
// "chat-stream" carries the whole reply so far, so a newer one of a conversation replaces an
// older one still waiting: a page that falls behind gets the latest text, never a backlog.
// A call's answer waits behind the events emitted before it, so the page sees them first (the
// last text of a reply before the reply's answer). Safe from any thread.
class PageEventQueue {
 public:
  // Adds an event. True when no delivery is under way: the caller then starts one, which
  // calls take() until it answers nothing.
  bool push(std::string_view name, const Json& payload);

  // Adds the sending of a call's answer behind the events waiting now; true as for push().
  bool push_answer(std::function<void()> send);

  // The next event to deliver or answer to send; nullopt ends the delivery (the next push
  // starts another).
  std::optional<PageEvent> take();

 private:
  struct Waiting {
    std::string name;
    Json payload;  // written as text only when taken: a replaced one never is
    std::optional<std::string> conversation;  // of a "chat-stream" event
    std::function<void()> answer;             // set for an answer
  };

  std::mutex mutex_;
  std::deque<Waiting> waiting_;  // guarded by mutex_
  bool delivering_ = false;      // guarded by mutex_
};

}  // namespace mirvak
