#pragma once

#include <cstddef>

namespace mirvak {

// The number of processors this process may run on now (its affinity mask where the system has
// one), at least 1.
std::size_t usable_processor_count();

}  // namespace mirvak
