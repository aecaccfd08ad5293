#include "support/command_harness.h"

namespace mirvak::testing {

CommandHarness::CommandHarness()
    : state_(temp_.path(), clock_, platform_credential_store()),
      dispatcher_(table_, shell_.handle()) {
  dispatcher_.set_state(&state_);
}

}  // namespace mirvak::testing
