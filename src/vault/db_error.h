#pragma once

#include <string_view>

#include "base/app_error.h"

struct sqlite3;

namespace mirvak {

// Turns a failure of the database layer, given by its text, into an AppError: WrongKey when the
// text contains "not a database" or "encrypted" (the codec's and SQLite's words for a key that
// does not open the file; the text is dropped), else Database holding the text.
AppError map_db_error(std::string_view text);

// map_db_error over the connection's latest error message, as SQLite words it.
AppError map_db_error(sqlite3* db);

}  // namespace mirvak
