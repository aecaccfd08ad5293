/*
 * Wraps one SQLite prepared statement: binding parameters, stepping through rows and reading
 * columns with strict type checks. The usual path is bind, step, read, with reset() before another
 * run. Bind calls pass their result code through bound(), and column readers ask column_present()
 * before they fetch a value. The object owns statement_ and finalises it once; db_ is only
 * borrowed, to look up the message of a failed call.
 */
#include "vault/statement.h"

#include <sqlite3.h>

#include <utility>

#include "vault/db_error.h"

namespace mirvak {
namespace {

// Wording for the type mismatch message of column_present(). The default covers SQLITE_NULL, the
// one storage class without its own case.
const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "an integer";
    case SQLITE_FLOAT:
      return "a real number";
    case SQLITE_TEXT:
      return "a text";
    case SQLITE_BLOB:
      return "a blob";
    default:
      return "NULL";
  }
}

}  // namespace

// Taking the handles leaves `other` with null pointers, so its destructor has nothing to finalise
// and the statement is not finalised twice.
Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  // The statement held so far must be finalised before its pointer is overwritten, or it would
  // leak. The self-check keeps a self-assignment from finalising the very statement it should
  // keep.
  if (this != &other) {
    finalize();
    db_ = std::exchange(other.db_, nullptr);
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

Statement::~Statement() { finalize(); }

void Statement::finalize() {
  // The statement's outcome was reported by step(); finalising only repeats it.
  if (statement_ != nullptr) sqlite3_finalize(statement_);
  // Clearing the pointer makes a repeated call do nothing.
  statement_ = nullptr;
}

// The message is read from the connection, which keeps only its latest error, so this has to run
// directly after the call that gave `code`.
Result<void> Statement::bound(int code) const {
  if (code != SQLITE_OK) return map_db_error(db_);
  return ok();
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so callers may pass a temporary string. The
// length is given explicitly, so the view needs no terminating NUL.
Result<void> Statement::bind_text(int index, std::string_view text) {
  return bound(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8));
}

Result<void> Statement::bind_optional_text(int index, std::optional<std::string_view> text) {
  if (!text) return bind_null(index);
  return bind_text(index, *text);
}

Result<void> Statement::bind_int64(int index, std::int64_t value) {
  return bound(sqlite3_bind_int64(statement_, index, value));
}

Result<void> Statement::bind_blob(int index, std::span<const std::uint8_t> bytes) {
  // A null pointer would bind NULL rather than an empty blob.
  static const std::uint8_t kEmpty = 0;
  const void* data = bytes.empty() ? &kEmpty : bytes.data();
  return bound(sqlite3_bind_blob64(statement_, index, data, bytes.size(), SQLITE_TRANSIENT));
}

Result<void> Statement::bind_null(int index) { return bound(sqlite3_bind_null(statement_, index)); }

Result<bool> Statement::step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // Statements prepared without a saved text report only a generic code until reset; the
  // reset leaves the failing step's message on the connection either way.
  sqlite3_reset(statement_);
  return map_db_error(db_);
}

Result<void> Statement::step_to_row() {
  auto row = step();
  if (!row) return row.error();
  // SQLite sees an empty result as success and has no message for it, hence the fixed text.
  if (!*row) return map_db_error("query returned no row");
  return ok();
}

// Steps until done, because a statement that answers rows is not finished after its first step.
Result<void> Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return row.error();
    if (!*row) return ok();
  }
}

void Statement::reset() { sqlite3_reset(statement_); }

Result<bool> Statement::column_present(int column, int expected_type, bool null_allowed) const {
  // Checked first because SQLite leaves reads of a column outside the result undefined. With two
  // columns, indexes 0 and 1 pass and 2 fails.
  if (column < 0 || column >= sqlite3_column_count(statement_)) {
    return map_db_error("column index " + std::to_string(column) + " out of range");
  }
  // The type is asked before any value is fetched: fetching may convert the value, after which
  // SQLite no longer defines the type it reports.
  const int type = sqlite3_column_type(statement_, column);
  if (type == expected_type) return true;
  if (type == SQLITE_NULL && null_allowed) return false;
  const char* name = sqlite3_column_name(statement_, column);
  return map_db_error("column " + std::to_string(column) + " (" + (name ? name : "?") + ") holds " +
                      storage_class_name(type) + ", not " + storage_class_name(expected_type));
}

Result<std::optional<std::string>> Statement::text_at(int column, bool null_allowed) const {
  auto present = column_present(column, SQLITE_TEXT, null_allowed);
  if (!present) return present.error();
  if (!*present) return std::optional<std::string>();
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // The size is read after the text pointer so that it counts the bytes of that UTF-8 form. Using
  // it instead of a terminator keeps embedded NULs. The string is copied because SQLite's pointer
  // lasts only until the next step, reset or finalise.
  const int size = sqlite3_column_bytes(statement_, column);
  if (text == nullptr) return map_db_error(db_);  // out of memory
  return std::optional<std::string>(std::in_place, text, static_cast<std::size_t>(size));
}

// No conversion takes place: a stored real such as 3.0 is an error here, not 3.
Result<std::optional<std::int64_t>> Statement::int64_at(int column, bool null_allowed) const {
  auto present = column_present(column, SQLITE_INTEGER, null_allowed);
  if (!present) return present.error();
  if (!*present) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(sqlite3_column_int64(statement_, column));
}

Result<std::optional<std::vector<std::uint8_t>>> Statement::blob_at(int column,
                                                                    bool null_allowed) const {
  using Bytes = std::vector<std::uint8_t>;
  auto present = column_present(column, SQLITE_BLOB, null_allowed);
  if (!present) return present.error();
  if (!*present) return std::optional<Bytes>();
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
  const int size = sqlite3_column_bytes(statement_, column);
  // A blob of length zero comes back as a null pointer.
  if (size == 0) return std::optional<Bytes>(Bytes());
  // This test must follow the one for size zero, or an empty blob would be reported as an error.
  if (data == nullptr) return map_db_error(db_);  // out of memory
  return std::optional<Bytes>(std::in_place, data, data + size);
}

// With NULL disallowed, a successful text_at() always carries a value, so the double dereference
// (Result, then optional) has something to reach. column_int64 and column_blob rely on the same
// rule.
Result<std::string> Statement::column_text(int column) const {
  auto text = text_at(column, false);
  if (!text) return text.error();
  return std::move(**text);
}

Result<std::optional<std::string>> Statement::column_optional_text(int column) const {
  return text_at(column, true);
}

Result<std::int64_t> Statement::column_int64(int column) const {
  auto value = int64_at(column, false);
  if (!value) return value.error();
  return **value;
}

Result<std::optional<std::int64_t>> Statement::column_optional_int64(int column) const {
  return int64_at(column, true);
}

Result<std::vector<std::uint8_t>> Statement::column_blob(int column) const {
  auto bytes = blob_at(column, false);
  if (!bytes) return bytes.error();
  return std::move(**bytes);
}

Result<std::optional<std::vector<std::uint8_t>>> Statement::column_optional_blob(int column) const {
  return blob_at(column, true);
}

}  // namespace mirvak
