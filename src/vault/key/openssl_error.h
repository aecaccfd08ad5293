#pragma once

#include <string>

namespace mirvak {

// The text of OpenSSL's most recent error on this thread, and the thread's error queue emptied.
// "unknown error" when the queue is empty.
std::string take_openssl_error_text();

}  // namespace mirvak
