/*
 * Builds the errors for a breached expansion limit. Each figure in the text comes from the
 * constant itself, so message and limit cannot drift apart.
 */
#include "documents/expansion_budget.h"

#include <string>

#include "base/concat.h"

namespace mirvak {

AppError entry_too_large_error(std::string_view entry_name) {
  return AppError::other(concat({entry_name, " çok büyük: açılmış hâli ",
                                 megabytes_text(kMaxEntryBytes), " sınırını aşıyor"}));
}

AppError package_too_large_error() {
  return AppError::other(
      concat({"paketin açılmış hâli ", megabytes_text(kMaxExpandedBytes), " sınırını aşıyor"}));
}

}  // namespace mirvak
