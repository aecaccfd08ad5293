#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/secret.h"
#include "vault/statement.h"

struct sqlite3;

namespace mirvak {

// An open SQLite connection, closed when it goes out of scope. It has no lock of its own:
// its owner lets one thread at a time use it. Every failure comes back through map_db_error.
class Connection {
 public:
  // Opens the file at `utf8_path` for reading and writing, creating it when missing, with URI
  // file names allowed, without SQLite's connection mutex, through the VFS named `vfs_name`.
  static Result<Connection> open(const std::string& utf8_path, const char* vfs_name);

  // Prepares the first statement of `sql`.
  Result<Statement> prepare(std::string_view sql);
  // Prepares a statement whose text carries a key. SQLite keeps no copy of such a text (the
  // legacy prepare saves none), so the caller's wiped buffer is the only one.
  Result<Statement> prepare_secret(const Secret& sql);
  // Runs every statement of `sql` in turn, ignoring the rows they answer; stops at the first
  // failure, keeping what the statements before it did.
  Result<void> execute(std::string_view sql);

  // Rows changed by the latest INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  // Whether a transaction is open on the connection.
  bool in_transaction() const;

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  explicit Connection(sqlite3* db) : db_(db) {}

  std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace mirvak
