#pragma once

#include <string>

#include "base/result.h"

namespace mirvak {

// A random version-4 UUID in lower-case hyphenated form ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx").
Result<std::string> new_uuid_v4();

}  // namespace mirvak
