#pragma once

#include <string_view>

namespace mirvak {

// The root certificates a client with TrustedRoots::BuiltIn trusts (the cloud's), as one PEM
// text compiled into the program (the build takes them from the Mozilla root set of the build
// machine).
std::string_view builtin_root_certificates();

}  // namespace mirvak
