#pragma once

#include <gtest/gtest.h>

#include "commands/app_state.h"
#include "commands/command_table.h"
#include "commands/dispatch.h"
#include "support/dispatch_call.h"
#include "support/fake_shell.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

namespace mirvak::testing {

// The fixture of command tests: the command side of one application as the page reaches it.
// A data folder of its own (the temporary folder), the fake shell services, a test clock, the
// state with the real credential store, and a dispatcher over the table the test fills. The
// members are declared so that the dispatcher, which waits for its tasks, goes first.
class CommandHarness : public ::testing::Test {
 protected:
  CommandHarness();

  // Makes one call as the page does and waits for its answer.
  RecordingResponder::Answer call(const std::string& name, Json arguments);
  // The answer of a call that must succeed, as JSON (null when it answered nothing).
  Json resolved(const std::string& name, Json arguments);
  // The rejection, as its JSON text, of a call that must fail.
  std::string rejected(const std::string& name, Json arguments);

  TempDir temp_;
  FakeShell shell_;
  TestClock clock_;
  AppState state_;
  CommandTable table_;
  Dispatcher dispatcher_;
};

}  // namespace mirvak::testing
