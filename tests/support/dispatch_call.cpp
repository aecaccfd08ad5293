/*
 * Gives each call a RecordingResponder of its own and turns the answer that arrives there into a
 * plain return value.
 */
#include "support/dispatch_call.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace mirvak::testing {

RecordingResponder::Answer dispatch_and_wait(Dispatcher& dispatcher, const std::string& name,
                                             Json arguments) {
  auto responder = std::make_shared<RecordingResponder>();
  EXPECT_TRUE(dispatcher.dispatch({name, std::move(arguments), responder})) << name;
  auto answer = responder->wait();
  EXPECT_TRUE(answer.has_value()) << name << " was never answered";
  EXPECT_EQ(responder->count(), 1) << name;
  // The inner quotes make the fallback valid JSON text, a string.
  return answer.value_or(RecordingResponder::Answer{false, "\"unanswered\"", {}, "other"});
}

}  // namespace mirvak::testing
