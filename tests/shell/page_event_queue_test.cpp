// The events on their way to the page, without a window.
#include "shell/page_event_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvak {
namespace {

Json stream(const std::string& conversation, const std::string& text) {
  return Json{{"conversationId", conversation}, {"text", text}};
}

std::vector<std::string> take_all(PageEventQueue& queue) {
  std::vector<std::string> taken;
  while (auto next = queue.take()) taken.push_back(next->name + " " + next->payload);
  return taken;
}

TEST(PageEventQueue, ANewerChatStreamReplacesTheWaitingOneOfItsConversationOnly) {
  PageEventQueue queue;
  EXPECT_TRUE(queue.push("chat-stream", stream("a", "Mer")));
  EXPECT_FALSE(queue.push("files-changed", "f1"));
  EXPECT_FALSE(queue.push("chat-stream", stream("b", "Baş")));
  EXPECT_FALSE(queue.push("chat-stream", stream("a", "Merhaba")));
  EXPECT_FALSE(queue.push("files-changed", "f1"));
  EXPECT_FALSE(queue.push("chat-stream", stream("a", "Merhaba Işıl")));
  // A "chat-stream" without a conversation and any other event are never replaced.
  EXPECT_FALSE(queue.push("chat-stream", Json{{"text", "x"}}));
  EXPECT_FALSE(queue.push("chat-stream", Json{{"text", "y"}}));
  EXPECT_EQ(take_all(queue), (std::vector<std::string>{
                                 R"(files-changed "f1")",
                                 R"(chat-stream {"conversationId":"b","text":"Baş"})",
                                 R"(files-changed "f1")",
                                 R"(chat-stream {"conversationId":"a","text":"Merhaba Işıl"})",
                                 R"(chat-stream {"text":"x"})",
                                 R"(chat-stream {"text":"y"})",
                             }));
}

TEST(PageEventQueue, OneDeliveryAtATimeAndTheNextPushStartsAnother) {
  PageEventQueue queue;
  EXPECT_TRUE(queue.push("tick", 1));
  // Taken and on its way: the newer one waits for that delivery, which is still under way.
  ASSERT_TRUE(queue.take());
  EXPECT_FALSE(queue.push("chat-stream", stream("a", "1")));
  EXPECT_FALSE(queue.push("chat-stream", stream("a", "12")));
  EXPECT_EQ(take_all(queue),
            std::vector<std::string>{R"(chat-stream {"conversationId":"a","text":"12"})"});
  // The delivery ended with nothing left: the next event starts one.
  EXPECT_TRUE(queue.push("chat-stream", stream("a", "123")));
  EXPECT_FALSE(queue.push("tick", 2));
}

}  // namespace
}  // namespace mirvak
