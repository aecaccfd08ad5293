#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace mirvak::testing {

// A D-Bus session bus of one test's own: a dbus-daemon started here that activates no service,
// so nothing answers on it unless the test starts it. The daemon is stopped, by its process id,
// when the object goes. Throws std::runtime_error when the daemon cannot be started.
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
  ~PrivateSessionBus();

  // The bus address, for DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }

  // Starts a gnome-keyring daemon (secrets only) on this bus with a fresh login keyring unlocked
  // by `password` (an empty one leaves no usable keyring), and returns once it answers on the
  // bus. The daemon ends by itself when the bus goes away.
  void start_keyring(std::string_view password);

 private:
  TempDir folder_;
  pid_t daemon_ = -1;
  std::string address_;
};

// The outcome of running this test program again.
struct ChildRun {
  int exit_status = -1;  // -1 when it did not exit normally
  std::string output;    // standard output and standard error together
};

// Runs this test program again with `arguments` and the current environment overridden by
// `environment` ("NAME=value" entries); waits until it ends.
ChildRun run_this_program(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment);

}  // namespace mirvak::testing
