#pragma once

#include <string_view>

namespace mirvak {

// The public root certificates the cloud client trusts, as one PEM text compiled into the
// program (the build takes them from the Mozilla root set of the build machine).
std::string_view builtin_root_certificates();

}  // namespace mirvak
