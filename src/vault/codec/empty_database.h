#pragma once

#include <sqlite3.h>

#include "vault/codec/page_cipher.h"

namespace mirvak::codec {

// Writes the page 1 image of an empty database in the vault format: what SQLite itself writes
// for a new database after its first commit, with 80 reserved bytes per page. SQLite takes the
// reserved size from an existing file's header, so a new vault file starts from this page.
void write_empty_database_page(PageCipher::Page page);

}  // namespace mirvak::codec
