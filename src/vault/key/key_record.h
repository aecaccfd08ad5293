#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace mirvak {

// The name of the key record file in the data folder, beside "vault.db".
inline constexpr std::string_view kKeyRecordFileName = "vault.key.json";

// How the vault key is held between unlocks. The order is part of the contract.
enum class KeyMode {
  Keychain,  // in the credential entry; the record holds only the mode
  Password,  // wrapped under the user's password in the record; no credential entry
};

// "keychain" or "password".
std::string_view key_mode_text(KeyMode mode);

// The content of the key record file. In keychain mode the three texts are absent; in password
// mode they hold lower-case hexadecimal: the 16-byte Argon2id salt (32 characters), the 12-byte
// AES-256-GCM nonce (24) and the 32-byte ciphertext followed by the 16-byte tag (96).
struct KeyRecord {
  KeyMode mode = KeyMode::Keychain;
  std::optional<std::string> salt;
  std::optional<std::string> nonce;
  std::optional<std::string> wrapped;

  bool operator==(const KeyRecord&) const = default;
};

// The record as the file holds it: indented JSON, two blanks per level, members in the order
// mode, salt, nonce, wrapped, absent ones left out, no line break at the end.
std::string key_record_text(const KeyRecord& record);

// Reads a record from `text`: one JSON object, white space between tokens, members in any
// order, null salt/nonce/wrapped as absent, other members ignored. Refuses (Other, with a
// description of the fault) a byte order mark, anything but white space after the object, a
// member given twice, a missing or unknown "mode", and a member of the wrong JSON type.
// The hexadecimal texts are not checked here.
Result<KeyRecord> parse_key_record(std::string_view text);

// Reads the record at `path`. An empty optional when the file's metadata cannot be read (no
// record); Io with the system's text when reading fails; Other when it is not a valid record.
Result<std::optional<KeyRecord>> read_key_record(const std::filesystem::path& path);

// The mode of the record at `path`; empty when there is none; read_key_record's errors.
Result<std::optional<KeyMode>> key_record_mode(const std::filesystem::path& path);

// Writes `record` to `path`, creating the parent folder and its missing ancestors. The bytes go
// to a temporary file in the same folder that is flushed to disk and renamed over `path`, so a
// crash leaves either the old record or the new one, whole. Io on failure; the previous record
// is then unchanged and no temporary file is left.
Result<void> write_key_record(const std::filesystem::path& path, const KeyRecord& record);

}  // namespace mirvak
