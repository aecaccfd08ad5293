#pragma once

// Helpers shared by the codec tests: a thin connection wrapper that reports SQLite's own error
// texts, file bytes, and the test keys.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/codec/vault_codec.h"

namespace mirvak::testing {

// Test keys only: 64 lower-case hex digits each.
inline constexpr std::string_view kKeyHex =
    "8f1c2a7e5b3d9e04c6a1f28b7d3e5c90a2b4c6d8e0f1a3b5c7d9e1f2a4b6c8d0";
inline constexpr std::string_view kOtherKeyHex =
    "8f1c2a7e5b3d9e04c6a1f28b7d3e5c90a2b4c6d8e0f1a3b5c7d9e1f2a4b6c8d1";

inline std::string key_statement(std::string_view hex, std::string_view schema = {}) {
  std::string sql = "PRAGMA ";
  if (!schema.empty()) sql += std::string(schema) + ".";
  return sql + "key = \"x'" + std::string(hex) + "'\";";
}

inline void ensure_codec() { ASSERT_TRUE(register_vault_codec().has_value()); }

// One connection, opened as the vault opens its file (read-write, create, URI, no mutex) through
// the codec unless another VFS is named.
class Connection {
 public:
  explicit Connection(const std::filesystem::path& path, const char* vfs = kVaultCodecVfs) {
    open_rc_ = sqlite3_open_v2(path.c_str(), &db_, 0x8046, vfs);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { close(); }

  void close() {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  sqlite3* get() const { return db_; }
  bool is_open() const { return open_rc_ == SQLITE_OK; }

  // nullopt on success, else SQLite's message.
  std::optional<std::string> exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) {
      return std::nullopt;
    }
    std::string text = message != nullptr ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    return text;
  }

  // Every row of a query, each column as text ("NULL" for null, x'..' hex for blobs);
  // nullopt with `error` set when it fails.
  std::optional<std::vector<std::vector<std::string>>> rows(const std::string& sql,
                                                            std::string* error = nullptr) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      if (error != nullptr) *error = sqlite3_errmsg(db_);
      return std::nullopt;
    }
    std::vector<std::vector<std::string>> out;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) row.push_back(column(statement, i));
      out.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
      if (error != nullptr) *error = sqlite3_errmsg(db_);
      sqlite3_finalize(statement);
      return std::nullopt;
    }
    sqlite3_finalize(statement);
    return out;
  }

  // The single value of a query, or "error: <message>".
  std::string value(const std::string& sql) {
    std::string error;
    auto result = rows(sql, &error);
    if (!result) return "error: " + error;
    if (result->empty() || result->front().empty()) return "no row";
    return result->front().front();
  }

 private:
  static std::string column(sqlite3_stmt* statement, int i) {
    switch (sqlite3_column_type(statement, i)) {
      case SQLITE_NULL:
        return "NULL";
      case SQLITE_BLOB: {
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, i));
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string out = "x'";
        for (int k = 0; k < sqlite3_column_bytes(statement, i); ++k) {
          out += kDigits[bytes[k] >> 4];
          out += kDigits[bytes[k] & 15];
        }
        return out + "'";
      }
      default:
        return reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
    }
  }

  sqlite3* db_ = nullptr;
  int open_rc_ = SQLITE_ERROR;
};

inline std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline bool holds_text(const std::vector<std::uint8_t>& bytes, std::string_view text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

}  // namespace mirvak::testing
