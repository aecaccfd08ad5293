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

// What the queue hands out, in order; an answer is sent as it is taken.
std::vector<std::string> take_all(PageEventQueue& queue) {
  std::vector<std::string> taken;
  while (auto next = queue.take()) {
    if (next->answer) {
      next->answer();
      continue;
    }
    taken.push_back(next->name + " " + next->payload);
  }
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

TEST(PageEventQueue, AnAnswerWaitsForTheEventsEmittedBeforeItAndNoLaterOneGoesFirst) {
  PageEventQueue queue;
  std::vector<std::string> sent;
  EXPECT_TRUE(queue.push("chat-stream", stream("a", "Mer")));
  EXPECT_FALSE(queue.push("tick", 1));
  EXPECT_FALSE(queue.push_answer([&] { sent.push_back("yanıt " + std::to_string(sent.size())); }));
  // Emitted after the answer: it replaces the waiting text but comes after the answer.
  EXPECT_FALSE(queue.push("chat-stream", stream("a", "Merhaba")));
  ASSERT_TRUE(queue.take());  // the tick
  ASSERT_TRUE(sent.empty());
  auto answer = queue.take();
  ASSERT_TRUE(answer && answer->answer);
  answer->answer();
  EXPECT_EQ(sent, std::vector<std::string>{"yanıt 0"});
  EXPECT_EQ(take_all(queue),
            std::vector<std::string>{R"(chat-stream {"conversationId":"a","text":"Merhaba"})"});
  // With nothing waiting, an answer starts a delivery that sends it at once.
  EXPECT_TRUE(queue.push_answer([&] { sent.push_back("yanıt 1"); }));
  EXPECT_TRUE(take_all(queue).empty());
  EXPECT_EQ(sent, (std::vector<std::string>{"yanıt 0", "yanıt 1"}));
}

}  // namespace
}  // namespace mirvak
