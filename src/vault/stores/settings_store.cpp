/*
 * Keeps each setting as text in its own row of a key-value table. Readers fetch the text through
 * read_setting and turn a missing row into a default; writers check the value first and then store
 * it through write_setting. The readers treat bad text differently: masking settings answer an
 * error, while the auto-lock time falls back to 0.
 */
#include "vault/stores/settings_store.h"

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/concat.h"

namespace mirvak {
namespace {

// These keys name rows in existing vaults: after a change the old values would no longer be found
// and the defaults would apply.
constexpr std::string_view kMaskingKey = "masking";
constexpr std::string_view kAutoLockKey = "auto_lock_minutes";

// The value stored under `key`, or none when there is no row.
Result<std::optional<std::string>> read_setting(Vault& vault, std::string_view key) {
  auto statement = vault.connection().prepare("SELECT value FROM settings WHERE key = ?1");
  if (!statement) return statement.error();
  if (auto bound = statement->bind_text(1, key); !bound) return bound.error();
  auto row = statement->step();
  if (!row) return row.error();
  // A success holding nothing: callers test the Result for a failed read first, then the optional
  // for a missing row.
  if (!*row) return std::optional<std::string>();
  auto value = statement->column_text(0);
  if (!value) return value.error();
  return std::optional<std::string>(std::move(*value));
}

Result<void> write_setting(Vault& vault, std::string_view key, std::string_view value) {
  // One statement both inserts and replaces, so callers need not know whether the row exists. The
  // conflict clause needs a unique key column.
  auto statement = vault.connection().prepare(
      "INSERT INTO settings (key, value) VALUES (?1, ?2)\n"
      "             ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  if (!statement) return statement.error();
  if (auto bound = statement->bind_text(1, key); !bound) return bound.error();
  if (auto bound = statement->bind_text(2, value); !bound) return bound.error();
  return statement->run();
}

// An optional "+" and one or more ASCII digits worth at most the largest 32-bit value.
std::optional<std::uint32_t> parse_minutes(std::string_view text) {
  // Drops one sign only: "+5" gives 5, "++5" fails in the loop, and "+" alone is refused as empty.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // For "4294967296" nine digits give 429496729 and the tenth gives 4294967296, one above the
    // limit, so it is refused.
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked at every digit, so the running value never overflows 64 bits.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

Result<MaskingSettings> masking_settings(Vault& vault) {
  auto stored = read_setting(vault, kMaskingKey);
  if (!stored) return stored.error();
  if (!*stored) return default_masking_settings();
  return masking_settings_from_json_text(**stored);
}

Result<void> set_masking_settings(Vault& vault, const MaskingSettings& settings) {
  if (auto checked = check_masking_rules(settings.rules); !checked) return checked.error();
  return write_setting(vault, kMaskingKey, masking_settings_to_json(settings));
}

Result<std::uint32_t> auto_lock_minutes(Vault& vault) {
  auto stored = read_setting(vault, kAutoLockKey);
  if (!stored) return stored.error();
  if (!*stored) return std::uint32_t{0};
  return parse_minutes(**stored).value_or(0);
}

Result<void> set_auto_lock_minutes(Vault& vault, std::uint32_t minutes) {
  if (minutes > kMaxAutoLockMinutes) {
    // 1440 / 60 gives 24. A limit of 1450 would also print 24, so the build stops instead of
    // naming a wrong limit.
    static_assert(kMaxAutoLockMinutes % 60 == 0, "the message names whole hours");
    return AppError::other(concat({"otomatik kilit süresi en fazla ",
                                   std::to_string(kMaxAutoLockMinutes / 60), " saat olabilir"}));
  }
  return write_setting(vault, kAutoLockKey, std::to_string(minutes));
}

}  // namespace mirvak
