/*
 * Holds events and call answers in one locked queue and turns them into page deliveries one by
 * one. The push that flips delivering_ from false to true starts the delivery. take() resets it in
 * the same locked step that finds the queue empty, so an event pushed meanwhile is not left
 * waiting without a delivery.
 */
#include "shell/page_event_queue.h"

#include <deque>
#include <utility>

namespace mirvak {
namespace {

std::optional<std::string> stream_conversation(std::string_view name, const Json& payload) {
  if (name != "chat-stream" || !payload.is_object()) return std::nullopt;
  const auto id = payload.find("conversationId");
  if (id == payload.end() || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

}  // namespace

bool PageEventQueue::push(std::string_view name, const Json& payload) {
  Waiting event{std::string(name), payload, stream_conversation(name, payload), {}};
  std::lock_guard lock(mutex_);
  if (event.conversation) {
    // The newer text joins at the back, behind events queued after the older one.
    std::erase_if(waiting_,
                  [&](const Waiting& older) { return older.conversation == event.conversation; });
  }
  waiting_.push_back(std::move(event));
  return !std::exchange(delivering_, true);
}

bool PageEventQueue::push_answer(std::function<void()> send) {
  std::lock_guard lock(mutex_);
  waiting_.push_back(Waiting{{}, {}, std::nullopt, std::move(send)});
  return !std::exchange(delivering_, true);
}

std::optional<PageEvent> PageEventQueue::take() {
  Waiting next;
  {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) {
      delivering_ = false;
      return std::nullopt;
    }
    next = std::move(waiting_.front());
    waiting_.pop_front();
  }
  if (next.answer) return PageEvent{{}, {}, std::move(next.answer)};
  // Written outside the lock, so pushes need not wait for it; invalid UTF-8 is replaced instead of
  // throwing.
  return PageEvent{
      std::move(next.name), next.payload.dump(-1, ' ', false, Json::error_handler_t::replace), {}};
}

}  // namespace mirvak
