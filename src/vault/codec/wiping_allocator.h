#pragma once

namespace mirvak::codec {

// Makes SQLite wipe every block of memory it frees: its copies of statement texts (a key
// pragma's included) and of decrypted pages never outlive their use. SQLite takes an allocator
// only before it first initialises, so this must run before any other use of SQLite in the
// process; true when it was installed, false when SQLite was already running (then nothing
// changes).
bool install_wiping_allocator();

}  // namespace mirvak::codec
