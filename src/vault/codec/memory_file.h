#pragma once

#include <sqlite3.h>

namespace mirvak::codec {

// The bytes a memory file needs from SQLite for its handle.
int memory_file_bytes();

// Opens a file that lives only in this process's memory, for SQLite's temporary files (temporary
// databases and journals, statement journals, sorter spill): their content is the vault's in
// clear, so it never goes to the disk. Freed memory is wiped. Always SQLITE_OK.
int open_memory_file(sqlite3_file* handle, int flags, int* out_flags);

}  // namespace mirvak::codec
