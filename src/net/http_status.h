#pragma once

#include <string>

namespace mirvak {

// The standard text of an HTTP status: the three-digit code, a space and the code's canonical
// reason phrase ("404 Not Found"); "<unknown status code>" in place of the phrase for a code
// without one. The phrase a server sent plays no part.
std::string http_status_text(int status);

}  // namespace mirvak
