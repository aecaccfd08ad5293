#include "vault/db_error.h"

#include <sqlite3.h>

#include <string>

namespace mirvak {

AppError map_db_error(std::string_view text) {
  // Case-sensitive on purpose: these are the exact words SQLite and the codec use.
  if (text.find("not a database") != std::string_view::npos ||
      text.find("encrypted") != std::string_view::npos) {
    return AppError::wrong_key();
  }
  return AppError::database(std::string(text));
}

AppError map_db_error(sqlite3* db) {
  // sqlite3_errmsg answers "out of memory" for a null handle.
  return map_db_error(std::string_view(sqlite3_errmsg(db)));
}

}  // namespace mirvak
