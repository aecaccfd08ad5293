#include "documents/expansion_budget.h"

#include <string>

namespace mirvak {

AppError entry_too_large_error(std::string_view entry_name) {
  return AppError::other(std::string(entry_name) +
                         " çok büyük: açılmış hâli 50 MB sınırını aşıyor");
}

AppError package_too_large_error() {
  return AppError::other("paketin açılmış hâli 256 MB sınırını aşıyor");
}

}  // namespace mirvak
