#include "vault/db_error.h"

#include <sqlite3.h>

#include <string>

namespace mirvak {

AppError map_db_error(std::string_view text) { return AppError::database(std::string(text)); }

AppError map_db_error(int code, std::string_view text) {
  // NOTADB has no extended forms; the low byte is the primary code either way.
  if ((code & 0xff) == SQLITE_NOTADB) return AppError::wrong_key();
  return AppError::database(std::string(text));
}

AppError map_db_error(sqlite3* db) {
  // For a null handle SQLite answers SQLITE_NOMEM with "out of memory".
  return map_db_error(sqlite3_extended_errcode(db), std::string_view(sqlite3_errmsg(db)));
}

}  // namespace mirvak
