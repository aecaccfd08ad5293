#include "vault/codec/empty_database.h"

#include <algorithm>
#include <cstring>

#include "vault/codec/byte_order.h"

namespace mirvak::codec {

// Offsets are those of SQLite's database file format (the 100-byte header, then the b-tree
// page header of the empty schema table).
void write_empty_database_page(PageCipher::Page page) {
  std::fill(page.begin(), page.end(), 0);
  std::uint8_t* const p = page.data();
  std::memcpy(p, kSqliteHeader, kSaltBytes);
  p[16] = kPageSize >> 8;  // page size, big-endian in two bytes
  p[17] = 0;
  p[18] = 1;  // write version: legacy (rollback journal)
  p[19] = 1;  // read version
  p[20] = kReserveBytes;
  p[21] = 64;                    // maximum embedded payload fraction
  p[22] = 32;                    // minimum embedded payload fraction
  p[23] = 32;                    // leaf payload fraction
  put_big_endian_32(p + 24, 1);  // file change counter
  put_big_endian_32(p + 28, 1);  // database size in pages
  put_big_endian_32(p + 92, 1);  // version-valid-for: equals the change counter
  put_big_endian_32(p + 96, static_cast<std::uint32_t>(sqlite3_libversion_number()));
  // The schema table's root: an empty table b-tree leaf whose content area starts at the end
  // of the usable space.
  p[100] = 0x0d;
  p[105] = kUsableBytes >> 8;
  p[106] = kUsableBytes & 0xff;
}

}  // namespace mirvak::codec
