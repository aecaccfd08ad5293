#pragma once

#include <string_view>

#include "base/app_error.h"

struct sqlite3;

namespace mirvak {

// A failure of our own code around the database (a bad argument, a missing row), given by its
// text: always Database holding the text.
AppError map_db_error(std::string_view text);

// Turns SQLite's failure, given by its result code and message, into an AppError: WrongKey when
// the code is SQLITE_NOTADB (the codec's answer when the key does not open the file's first page,
// and SQLite's own for a file that is no database; the text is dropped), else Database holding
// the text. A page that fails its check under a key that opened the file is SQLITE_CORRUPT, so
// damage is never taken for a wrong key.
AppError map_db_error(int code, std::string_view text);

// map_db_error over the connection's latest result code and message.
AppError map_db_error(sqlite3* db);

}  // namespace mirvak
