/*
 * Writes a byte count in whole mebibytes, by integer division.
 */
#include "base/size_text.h"

namespace mirvak {

std::string megabytes_text(std::uint64_t bytes) {
  return std::to_string(bytes / kMebibyte) + " MB";
}

}  // namespace mirvak
