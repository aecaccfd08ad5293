#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_error.h"
#include "commands/app_state.h"
#include "platform/secret.h"
#include "support/file_text.h"
#include "vault/vault.h"

namespace mirvak {

// Lets gtest print an error's kind and text in failure messages.
inline void PrintTo(const AppError& error, std::ostream* out) {
  *out << "AppError{kind " << static_cast<int>(error.kind()) << ", \"" << error.text() << "\"}";
}

// Helpers of the vault database tests, in a namespace of their own so they never meet other
// suites' helpers of the same name in one test program.
namespace vault_test {

// A 32-byte key whose bytes depend on `seed` and on their position.
inline Secret vault_key(std::uint8_t seed) {
  Secret key(kVaultKeyBytes);
  for (std::size_t i = 0; i < key.size(); ++i) {
    key.expose()[i] = static_cast<std::uint8_t>(seed * 31 + i * 7 + 1);
  }
  return key;
}

// Installs `vault` as the open vault of `state`, as an unlock does.
inline void install_vault(AppState& state, Vault vault) {
  auto guard = state.current_vault.lock();
  ASSERT_TRUE(guard.has_value());
  **guard = std::move(vault);
  state.dictionary_cache.note_change();
}

// Opens the vault of `state`'s data folder with vault_key(1), creating it when missing, and
// installs it.
inline void open_test_vault(AppState& state) {
  const auto path = state.data_dir / "vault.db";
  auto vault = std::filesystem::exists(path) ? Vault::open_existing(path, vault_key(1))
                                             : Vault::create(path, vault_key(1));
  ASSERT_TRUE(vault.has_value()) << app_error_message(vault.error());
  install_vault(state, std::move(*vault));
}

// Drops the open vault of `state`, as locking does.
inline void close_vault(AppState& state) {
  auto guard = state.current_vault.lock();
  ASSERT_TRUE(guard.has_value());
  (**guard).reset();
  state.dictionary_cache.note_change();
}

inline std::string file_bytes(const std::filesystem::path& path) {
  return testing::read_file_text(path);
}
using testing::folder_entries;
using testing::write_file;

// Runs `sql` on the vault, failing the test on an error.
inline void run_sql(Vault& vault, std::string_view sql) {
  auto ran = vault.connection().execute(sql);
  ASSERT_TRUE(ran.has_value()) << ::testing::PrintToString(ran.error()) << " in: " << sql;
}

// The first column of every row of `sql`, each read as text (NULL as "<null>").
inline std::vector<std::string> column_texts(Vault& vault, std::string_view sql) {
  std::vector<std::string> texts;
  auto statement = vault.connection().prepare(sql);
  EXPECT_TRUE(statement.has_value()) << ::testing::PrintToString(statement.error());
  if (!statement) return texts;
  for (;;) {
    auto row = statement->step();
    EXPECT_TRUE(row.has_value()) << ::testing::PrintToString(row.error());
    if (!row || !*row) return texts;
    auto text = statement->column_optional_text(0);
    EXPECT_TRUE(text.has_value()) << ::testing::PrintToString(text.error());
    texts.push_back(text && *text ? **text : "<null>");
  }
}

// The one integer answered by `sql`; -999 (and a test failure) when there is none.
inline std::int64_t integer_of(Vault& vault, std::string_view sql) {
  auto statement = vault.connection().prepare(sql);
  EXPECT_TRUE(statement.has_value()) << ::testing::PrintToString(statement.error());
  if (!statement) return -999;
  auto row = statement->step_to_row();
  EXPECT_TRUE(row.has_value()) << ::testing::PrintToString(row.error());
  if (!row) return -999;
  auto value = statement->column_int64(0);
  EXPECT_TRUE(value.has_value()) << ::testing::PrintToString(value.error());
  return value ? *value : -999;
}

}  // namespace vault_test
}  // namespace mirvak
