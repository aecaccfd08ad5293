#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "vault/connection.h"

namespace mirvak {

// The schema version of a fully migrated vault, kept in SQLite's user_version.
inline constexpr std::int64_t kSchemaVersion = 4;

// The script that takes a vault from `version` - 1 to `version` (1 to kSchemaVersion). Each
// text begins and ends with a line break; SQLite keeps the CREATE texts as written, so they
// never change once released.
std::string_view schema_script(std::int64_t version);

// Brings the schema to kSchemaVersion by running the scripts above its user_version, then
// writing the new version, all in one transaction: on failure the vault keeps its old schema
// and version. A vault at kSchemaVersion or newer is not touched.
Result<void> migrate_schema(Connection& connection);

// user_version of the main database.
Result<std::int64_t> read_user_version(Connection& connection);

// Sets user_version of the main database, or of the attached database `schema` (a plain
// identifier such as "yedek"), to `value`. Database when `schema` is not a plain identifier.
Result<void> write_user_version(Connection& connection, std::optional<std::string_view> schema,
                                std::int64_t value);

}  // namespace mirvak
