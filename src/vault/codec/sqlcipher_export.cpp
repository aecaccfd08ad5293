#include "vault/codec/sqlcipher_export.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/codec/codec_file.h"

namespace mirvak::codec {
namespace {

// A quoted SQL identifier.
std::string quoted(std::string_view name) {
  std::string out = "\"";
  for (const char c : name) {
    // A quote inside the name is doubled, as SQL requires: a"b becomes "a""b".
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

// SQLite keeps every CREATE statement in its schema table in one form: these words, then the
// object's name as it was written. The schema name goes in front of the object's name.
std::optional<std::string> qualified_create(std::string_view sql, const std::string& schema) {
  // With schema new, CREATE TABLE t(a) becomes CREATE TABLE "new".t(a). The rest of the statement
  // is kept as it is, including any quotes around the object's name. Any other beginning gives
  // nullopt.
  static constexpr std::string_view kForms[] = {"CREATE TABLE ", "CREATE UNIQUE INDEX ",
                                                "CREATE INDEX "};
  for (const std::string_view form : kForms) {
    if (sql.substr(0, form.size()) == form) {
      return std::string(form) + quoted(schema) + "." + std::string(sql.substr(form.size()));
    }
  }
  return std::nullopt;
}

// The state of one export: a borrowed connection, the two schema names and the error to report.
class Export {
 public:
  Export(sqlite3* db, std::string target, std::string source)
      : db_(db), target_(std::move(target)), source_(std::move(source)) {}

  // The error text of the first failure; nullopt when the export is complete.
  std::optional<std::string> run();
  int error_code() const { return error_code_; }

 private:
  // Returns false so that a caller can record an error and leave in one statement.
  bool fail(std::string text, int code = SQLITE_ERROR) {
    error_ = std::move(text);
    error_code_ = code;
    return false;
  }
  // Must run before the next SQLite call on this connection, which could replace the message and
  // code it reads.
  bool fail_with_database_error() {
    return fail(sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
  }
  bool execute(const std::string& sql);
  bool first_column_texts(const std::string& sql, std::vector<std::string>* out);
  bool integer_of(const std::string& sql, int* out);
  bool check_targets();
  bool copy();

  sqlite3* db_;
  std::string target_;
  std::string source_;
  std::string error_;
  int error_code_ = SQLITE_OK;
};

bool Export::execute(const std::string& sql) {
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail_with_database_error();
  }
  return true;
}

bool Export::first_column_texts(const std::string& sql, std::vector<std::string>* out) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    return fail_with_database_error();
  }
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    // A NULL is kept as an empty string, so the list has one entry for each row.
    out->emplace_back(text != nullptr ? text : "");
  }
  const bool done = rc == SQLITE_DONE;
  // The error is recorded before the statement is finalized, while the connection still holds it.
  if (!done) fail_with_database_error();
  sqlite3_finalize(statement);
  return done;
}

// Reads the first column of the first row. When it returns false, out is unchanged.
bool Export::integer_of(const std::string& sql, int* out) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    return fail_with_database_error();
  }
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) *out = sqlite3_column_int(statement, 0);
  if (rc != SQLITE_ROW) fail_with_database_error();
  sqlite3_finalize(statement);
  return rc == SQLITE_ROW;
}

bool Export::check_targets() {
  // SQLite compares schema names without regard to ASCII case, so main and MAIN are the same
  // database.
  if (sqlite3_stricmp(target_.c_str(), source_.c_str()) == 0) {
    return fail("sqlcipher_export: the target and the source are the same database");
  }
  for (const std::string* name : {&target_, &source_}) {
    if (sqlite3_db_filename(db_, name->c_str()) == nullptr) {
      return fail("sqlcipher_export: unknown database " + *name);
    }
  }
  sqlite3_file* target_file = nullptr;
  sqlite3_file* source_file = nullptr;
  sqlite3_file_control(db_, target_.c_str(), SQLITE_FCNTL_FILE_POINTER, &target_file);
  sqlite3_file_control(db_, source_.c_str(), SQLITE_FCNTL_FILE_POINTER, &source_file);
  // A source without a key passes whatever the target is, so a plain database can be exported into
  // a keyed one or a plain one.
  const CodecState* target_state = codec_state_of(target_file);
  const CodecState* source_state = codec_state_of(source_file);
  // The only way to lose the encryption here is a target attached without its key.
  if (source_state != nullptr && source_state->is_keyed() &&
      (target_state == nullptr || !target_state->is_keyed())) {
    return fail("sqlcipher_export: database " + target_ + " has no key; give it one with PRAGMA " +
                target_ + ".key before exporting into it");
  }
  return true;
}

bool Export::copy() {
  const std::string target = quoted(target_);
  const std::string source = quoted(source_);

  // Tables come before indexes, because CREATE INDEX needs its table. The rootpage test leaves out
  // virtual tables, and sqlite_sequence is left out because SQLite makes it itself for the first
  // AUTOINCREMENT table. The indexes behind PRIMARY KEY and UNIQUE constraints have no SQL text,
  // so neither LIKE finds them; CREATE TABLE makes them again.
  std::vector<std::string> creates;
  if (!first_column_texts("SELECT sql FROM " + source +
                              ".sqlite_schema WHERE type='table' AND name!='sqlite_sequence' "
                              "AND rootpage>0",
                          &creates) ||
      !first_column_texts(
          "SELECT sql FROM " + source + ".sqlite_schema WHERE sql LIKE 'CREATE INDEX %'",
          &creates) ||
      !first_column_texts(
          "SELECT sql FROM " + source + ".sqlite_schema WHERE sql LIKE 'CREATE UNIQUE INDEX %'",
          &creates)) {
    return false;
  }
  for (const std::string& sql : creates) {
    const auto create = qualified_create(sql, target_);
    // Run without a schema name, a statement would create its object in the connection's default
    // database, so an unknown form ends the export.
    if (!create) return fail("sqlcipher_export: a schema statement has an unknown form");
    if (!execute(*create)) return false;
  }

  // The names are read in full first, so no query on the schema is still open while rows are
  // written.
  std::vector<std::string> tables;
  if (!first_column_texts("SELECT name FROM " + source +
                              ".sqlite_schema WHERE type='table' AND name!='sqlite_sequence' "
                              "AND rootpage>0",
                          &tables)) {
    return false;
  }
  for (const std::string& table : tables) {
    // Both names carry their schema, so neither can resolve to a table of the same name in another
    // attached database.
    if (!execute("INSERT INTO " + target + "." + quoted(table) + " SELECT * FROM " + source + "." +
                 quoted(table))) {
      return false;
    }
  }

  // The AUTOINCREMENT counters as they are (they can run ahead of the largest rowid).
  std::vector<std::string> sequence;
  if (!first_column_texts(
          "SELECT name FROM " + target + ".sqlite_schema WHERE name='sqlite_sequence'",
          &sequence)) {
    return false;
  }
  // The inserts above have already made counter rows from the copied rowids, so these are deleted
  // before the source's are added. A table whose largest rowid is 5 but whose counter is 9 keeps
  // 9, and its next automatic rowid is 10.
  if (!sequence.empty() && (!execute("DELETE FROM " + target + ".sqlite_sequence") ||
                            !execute("INSERT INTO " + target + ".sqlite_sequence SELECT * FROM " +
                                     source + ".sqlite_sequence"))) {
    return false;
  }

  // Views, triggers and virtual tables have no storage of their own (a virtual table's data
  // tables were copied above): their schema rows are copied as they are, after the data, so no
  // trigger fires on the copy.
  const std::string stored_only =
      " FROM " + source +
      ".sqlite_schema WHERE type='view' OR type='trigger' OR (type='table' AND rootpage=0)";
  // Counting first leaves writable_schema alone when there is nothing of this kind to copy.
  int stored_only_count = 0;
  if (!integer_of("SELECT count(*)" + stored_only, &stored_only_count)) return false;
  if (stored_only_count > 0) {
    int writable = 0;
    if (!integer_of("PRAGMA writable_schema", &writable) ||
        !execute("PRAGMA writable_schema = ON")) {
      return false;
    }
    const bool copied = execute("INSERT INTO " + target +
                                ".sqlite_schema SELECT type, name, tbl_name, 0, sql" + stored_only);
    if (!execute(writable != 0 ? "PRAGMA writable_schema = ON" : "PRAGMA writable_schema = OFF") ||
        !copied) {
      return false;
    }
  }
  return true;
}

std::optional<std::string> Export::run() {
  if (!check_targets()) return error_;
  // As a copy of rows that were valid where they are, the export checks no constraint again.
  int foreign_keys = 0;
  int ignore_checks = 0;
  // Both settings are read before either is changed, so that the caller's values can be put back
  // after the copy.
  if (!integer_of("PRAGMA foreign_keys", &foreign_keys) ||
      !integer_of("PRAGMA ignore_check_constraints", &ignore_checks) ||
      !execute("PRAGMA foreign_keys = OFF") || !execute("PRAGMA ignore_check_constraints = ON")) {
    return error_;
  }
  const bool copied = copy();
  // Putting the settings back runs after a failed copy too, and could overwrite the recorded
  // error. The copy's own error is saved here because it is the one to report.
  const std::string copy_error = error_;
  const int copy_code = error_code_;
  const bool restored =
      execute(foreign_keys != 0 ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF") &&
      execute(ignore_checks != 0 ? "PRAGMA ignore_check_constraints = ON"
                                 : "PRAGMA ignore_check_constraints = OFF");
  if (!copied) {
    error_ = copy_error;
    error_code_ = copy_code;
    return error_;
  }
  if (!restored) return error_;
  return std::nullopt;
}

void sqlcipher_export(sqlite3_context* context, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    // sqlite3_value_text gives a null pointer both for an SQL NULL and when memory runs out. With
    // NULL ruled out here, a null pointer below means out of memory.
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
      sqlite3_result_error(context, "sqlcipher_export: a database name cannot be NULL", -1);
      return;
    }
  }
  const auto* target = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const auto* source =
      argc == 2 ? reinterpret_cast<const char*>(sqlite3_value_text(argv[1])) : "main";
  if (target == nullptr || source == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  Export run(sqlite3_context_db_handle(context), target, source);
  if (const auto error = run.run()) {
    sqlite3_result_error(context, error->c_str(), -1);
    // The code is set after the text because sqlite3_result_error sets it to SQLITE_ERROR; in the
    // other order the specific code would be lost.
    sqlite3_result_error_code(context, run.error_code());
    return;
  }
  sqlite3_result_null(context);
}

}  // namespace

int register_sqlcipher_export(sqlite3* db) {
  // SQLITE_DIRECTONLY keeps the function out of views, triggers and schema expressions, so it runs
  // from top-level SQL.
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
  // One registration for each argument count. SQLite rejects other counts itself, so the function
  // can rely on argc being 1 or 2.
  int rc = sqlite3_create_function_v2(db, "sqlcipher_export", 1, kFlags, nullptr, sqlcipher_export,
                                      nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function_v2(db, "sqlcipher_export", 2, kFlags, nullptr, sqlcipher_export,
                                    nullptr, nullptr, nullptr);
  }
  return rc;
}

}  // namespace mirvak::codec
