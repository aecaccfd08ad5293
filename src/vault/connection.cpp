#include "vault/connection.h"

#include <sqlite3.h>

#include "vault/db_error.h"

namespace mirvak {

void Connection::Closer::operator()(sqlite3* db) const {
  // Every statement is finalised by its owner, so the close completes here.
  sqlite3_close_v2(db);
}

Result<Connection> Connection::open(const std::string& utf8_path, const char* vfs_name) {
  constexpr int kFlags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  static_assert(kFlags == 0x8046);
  sqlite3* db = nullptr;
  const int code = sqlite3_open_v2(utf8_path.c_str(), &db, kFlags, vfs_name);
  // SQLite hands out a handle even when the open fails; it carries the message.
  Connection connection(db);
  if (code != SQLITE_OK) return map_db_error(db);
  return connection;
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  const int code =
      sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
  if (code != SQLITE_OK) return map_db_error(db_.get());
  if (statement == nullptr) return map_db_error("no statement to prepare");
  return Statement(db_.get(), statement);
}

Result<Statement> Connection::prepare_secret(const Secret& sql) {
  const std::string_view text = sql.expose_text();
  sqlite3_stmt* statement = nullptr;
  const int code =
      sqlite3_prepare(db_.get(), text.data(), static_cast<int>(text.size()), &statement, nullptr);
  if (code != SQLITE_OK) {
    // SQLite's message may quote a token of the text, and that token may be the key.
    AppError error = map_db_error(db_.get());
    if (error.kind() == AppError::Kind::WrongKey) return error;
    return map_db_error("the keyed statement could not be prepared");
  }
  if (statement == nullptr) return map_db_error("no statement to prepare");
  return Statement(db_.get(), statement);
}

Result<void> Connection::execute(std::string_view sql) {
  const char* next = sql.data();
  const char* const end = sql.data() + sql.size();
  while (next < end) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int code = sqlite3_prepare_v2(db_.get(), next, static_cast<int>(end - next), &raw, &tail);
    if (code != SQLITE_OK) return map_db_error(db_.get());
    next = tail;
    // White space or a comment alone prepares no statement.
    if (raw == nullptr) continue;
    Statement statement(db_.get(), raw);
    if (auto done = statement.run(); !done) return done.error();
  }
  return ok();
}

std::int64_t Connection::changes() const { return sqlite3_changes64(db_.get()); }

bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }

}  // namespace mirvak
