/*
 * Ties one test's application state to its dispatcher and sends each call through
 * dispatch_and_wait, with resolved() and rejected() adding a check of the outcome.
 */
#include "support/command_harness.h"

namespace mirvak::testing {

CommandHarness::CommandHarness()
    : state_(temp_.path(), clock_, platform_credential_store()),
      dispatcher_(table_, shell_.handle()) {
  dispatcher_.set_state(&state_);
}

RecordingResponder::Answer CommandHarness::call(const std::string& name, Json arguments) {
  return dispatch_and_wait(dispatcher_, name, std::move(arguments));
}

Json CommandHarness::resolved(const std::string& name, Json arguments) {
  const auto answer = call(name, arguments);
  EXPECT_TRUE(answer.resolved) << name << " " << arguments.dump() << " -> " << answer.json;
  // A failed EXPECT does not end the test, so a rejection or an empty answer becomes null here
  // instead of reaching the parser.
  return answer.resolved && !answer.json.empty() ? Json::parse(answer.json) : Json();
}

std::string CommandHarness::rejected(const std::string& name, Json arguments) {
  const auto answer = call(name, arguments);
  EXPECT_FALSE(answer.resolved) << name << " " << arguments.dump() << " -> " << answer.json;
  return answer.json;
}

}  // namespace mirvak::testing
