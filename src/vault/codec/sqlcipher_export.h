#pragma once

#include <sqlite3.h>

namespace mirvak::codec {

// Registers the SQL function sqlcipher_export(target [, source]) on `db`. It copies the schema
// and rows of the source database ("main" unless given) into the attached, empty target: tables
// (sqlite_sequence's values included), indexes, then views, triggers and virtual tables. The
// user_version and other header values are not copied. Answers NULL, or fails with the failing
// statement's error; a target partly written by then stays as it is.
// It refuses to write an encrypted source into a target without a key (set one first with
// PRAGMA <target>.key = "x'<64 hex>'"). Usable only from top-level SQL, not from a trigger or
// view.
int register_sqlcipher_export(sqlite3* db);

}  // namespace mirvak::codec
