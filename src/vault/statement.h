#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace mirvak {

// One prepared statement of the vault's connection, finalised when it goes out of scope.
// Made by Connection::prepare. Parameters are numbered from 1 (?1, ?2, ...), columns from 0.
// Every failure comes back through map_db_error.
//
//   auto statement = connection.prepare("SELECT title FROM conversations WHERE id = ?1");
//   if (!statement) return statement.error();
//   if (auto bound = statement->bind_text(1, id); !bound) return bound.error();
//   auto row = statement->step();  // true: a row is ready to read
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Texts and bytes are copied by SQLite when bound. An empty optional binds NULL.
  Result<void> bind_text(int index, std::string_view text);
  Result<void> bind_optional_text(int index, std::optional<std::string_view> text);
  Result<void> bind_int64(int index, std::int64_t value);
  Result<void> bind_blob(int index, std::span<const std::uint8_t> bytes);
  Result<void> bind_null(int index);

  // Runs the statement to its next row: true when a row is ready to read, false when done.
  Result<bool> step();
  // Steps once and requires a row: Database "query returned no row" when there is none.
  Result<void> step_to_row();
  // Runs the statement to its end; rows it answers are ignored.
  Result<void> run();
  // Makes the statement ready to run again, keeping its bindings. A failure of the last step
  // was already answered by that step, so there is nothing to report here.
  void reset();

  // Readers of the current row (REQUIRES: the last step answered a row). A value of another
  // storage class than asked for fails with Database naming the column; the optional readers
  // answer an empty optional for NULL.
  Result<std::string> column_text(int column) const;
  Result<std::optional<std::string>> column_optional_text(int column) const;
  Result<std::int64_t> column_int64(int column) const;
  Result<std::optional<std::int64_t>> column_optional_int64(int column) const;
  Result<std::vector<std::uint8_t>> column_blob(int column) const;
  Result<std::optional<std::vector<std::uint8_t>>> column_optional_blob(int column) const;

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}

  // True when the column holds a value of `expected_type`, false for an allowed NULL.
  Result<bool> column_present(int column, int expected_type, bool null_allowed) const;
  Result<std::optional<std::string>> text_at(int column, bool null_allowed) const;
  Result<std::optional<std::int64_t>> int64_at(int column, bool null_allowed) const;
  Result<std::optional<std::vector<std::uint8_t>>> blob_at(int column, bool null_allowed) const;
  Result<void> bound(int code) const;
  void finalize();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace mirvak
