/*
 * Converts the key record between its struct and JSON text, and moves that text to and from disk.
 * Reading runs from a metadata check through the whole file's bytes to a strict parse, and
 * key_record_mode takes the same path, so a record with a bad member is refused even when only its
 * mode is wanted. Writing builds the full text in memory before replace_file puts it in place. The
 * parser checks structure and types alone; decoding the hexadecimal texts is left to whoever uses
 * them.
 */
#include "vault/key/key_record.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

#include "base/json.h"
#include "platform/file_replace.h"

namespace mirvak {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Same order as `fields` in parse_key_record, which pairs the two arrays by index.
constexpr const char* kOptionalMembers[] = {"salt", "nonce", "wrapped"};

AppError invalid_record(std::string_view reason) {
  return AppError::other("anahtar kaydı geçersiz: " + std::string(reason));
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return app_error_from_errno(errno);
  std::string content;
  char buffer[4096];
  while (true) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    content.append(buffer, got);
    // A short count means either the end of the file or a read error; ferror below tells them
    // apart. A file of exactly 4096 bytes takes a second round that reads 0.
    if (got < sizeof buffer) break;
  }
  // errno can still be 0 after a failed read, and an error built from 0 would describe success, so
  // EIO stands in.
  if (std::ferror(file.get())) return app_error_from_errno(errno != 0 ? errno : EIO);
  return content;
}

}  // namespace

std::string_view key_mode_text(KeyMode mode) {
  switch (mode) {
    case KeyMode::Keychain:
      return "keychain";
    case KeyMode::Password:
      return "password";
  }
  // Reached only by a value outside the enum; the switch has no default case.
  return "keychain";
}

std::string key_record_text(const KeyRecord& record) {
  Json object = Json::object();
  object["mode"] = key_mode_text(record.mode);
  if (record.salt) object["salt"] = *record.salt;
  if (record.nonce) object["nonce"] = *record.nonce;
  if (record.wrapped) object["wrapped"] = *record.wrapped;
  return object.dump(2);
}

Result<KeyRecord> parse_key_record(std::string_view text) {
  // The JSON reader skips a byte order mark silently; the record is written without one.
  if (text.starts_with(kByteOrderMark)) return invalid_record("UTF-8 BOM ile başlıyor");

  // The reader keeps the last of two equal keys; the callback sees every key and notes repeats.
  std::vector<std::set<std::string>> keys_by_depth;
  std::optional<std::string> repeated;
  const Json::parser_callback_t note_repeats = [&](int depth, Json::parse_event_t event,
                                                   Json& parsed) {
    const auto level = static_cast<std::size_t>(depth);
    switch (event) {
      case Json::parse_event_t::object_start:
        if (keys_by_depth.size() <= level) keys_by_depth.resize(level + 1);
        // Sibling objects share a level, so the set starts empty for each: [{"a":1},{"a":2}] holds
        // no repeat.
        keys_by_depth[level].clear();
        break;
      case Json::parse_event_t::key:
        // A key is reported one level deeper than the start of its object: the outermost object
        // starts at 0 and its keys arrive at 1, hence the minus one. A "mode" inside a nested
        // object lands in another set and does not clash with the outer one.
        if (!keys_by_depth[level - 1].insert(parsed.get<std::string>()).second && !repeated) {
          repeated = parsed.get<std::string>();
        }
        break;
      default:
        break;
    }
    // True keeps the value; the callback only watches and filters nothing out.
    return true;
  };

  Json object;
  try {
    object = Json::parse(text.begin(), text.end(), note_repeats);
  } catch (const Json::exception& error) {
    return app_error_from_json(error.what());
  }
  // Looked at after parsing, so broken JSON is reported as such first. A repeat inside an
  // otherwise ignored member is refused too.
  if (repeated) return invalid_record("\"" + *repeated + "\" iki kez yazılmış");
  if (!object.is_object()) return invalid_record("bir JSON nesnesi değil");

  KeyRecord record;
  const auto mode = object.find("mode");
  if (mode == object.end()) return invalid_record("\"mode\" yok");
  if (!mode->is_string()) return invalid_record("\"mode\" metin değil");
  if (*mode == "keychain") {
    record.mode = KeyMode::Keychain;
  } else if (*mode == "password") {
    record.mode = KeyMode::Password;
  } else {
    return invalid_record("\"mode\" ne \"keychain\" ne \"password\"");
  }
  std::optional<std::string>* fields[] = {&record.salt, &record.nonce, &record.wrapped};
  for (std::size_t i = 0; i < std::size(kOptionalMembers); ++i) {
    const auto member = object.find(kOptionalMembers[i]);
    if (member == object.end() || member->is_null()) continue;
    if (!member->is_string()) {
      return invalid_record("\"" + std::string(kOptionalMembers[i]) + "\" metin değil");
    }
    *fields[i] = member->get<std::string>();
  }
  return record;
}

Result<std::optional<KeyRecord>> read_key_record(const std::filesystem::path& path) {
  std::error_code error;
  (void)std::filesystem::status(path, error);
  // Every failure of the metadata query counts as "no record", while a file that is found but
  // cannot be opened is an error from read_whole_file.
  if (error) return std::optional<KeyRecord>();
  auto text = read_whole_file(path);
  if (!text) return text.error();
  auto record = parse_key_record(*text);
  if (!record) return record.error();
  return std::optional<KeyRecord>(std::move(*record));
}

Result<std::optional<KeyMode>> key_record_mode(const std::filesystem::path& path) {
  auto record = read_key_record(path);
  if (!record) return record.error();
  if (!*record) return std::optional<KeyMode>();
  return std::optional<KeyMode>((*record)->mode);
}

Result<void> write_key_record(const std::filesystem::path& path, const KeyRecord& record) {
  std::error_code error;
  const auto folder = path.parent_path();
  // A bare file name has an empty parent path, which names no folder to create.
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, error);
    if (error) return app_error_from_io(error);
  }
  const std::string text = key_record_text(record);
  return replace_file(path,
                      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace mirvak
