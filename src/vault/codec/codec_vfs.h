#pragma once

#include <sqlite3.h>

namespace mirvak::codec {

// The codec VFS named `name` over `base` (the VFS it found as SQLite's default): it opens every
// file through `base` and wraps it, except temporary files, which it keeps in memory. The object
// lives for the rest of the process. REQUIRES: base is not null; `name` lives as long.
sqlite3_vfs* make_codec_vfs(sqlite3_vfs* base, const char* name);

}  // namespace mirvak::codec
