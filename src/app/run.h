#pragma once

namespace mirvak {

// Starts the application and runs it until its window closes. Reads no command-line argument
// except the test-only automation switch, honoured only with MIRVAK_TEST_AUTOMATION=1.
// Returns 0 after handing a second start over to the running instance and 101 (after one line
// on standard error) when the configuration, the shell or the set-up fails. Once the event loop
// has run, the process ends from here without waiting for worker threads.
int run(int argc, char** argv);

// Whether this start is driven by a test: the argument "--automation" together with the
// environment variable MIRVAK_TEST_AUTOMATION=1. Either alone changes nothing.
bool automation_requested(int argc, char** argv);

}  // namespace mirvak
