#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "platform/clock.h"
#include "vault/statement.h"
#include "vault/vault.h"

namespace mirvak {

// One imported file as the page receives it (the file bytes and the text are not in it).
struct VaultFileInfo {
  std::string id;
  std::optional<std::string> conversation_id;
  std::string name;
  std::string kind;
  std::string status;  // kFileProcessing, kFileReady or kFileFailed
  std::optional<std::int64_t> extracted_chars;
  std::int64_t size_bytes = 0;
  std::optional<std::string> method;  // "ocr" or "text" when ready
  std::optional<std::string> error;   // the failure message when failed
  std::string created_at;

  bool operator==(const VaultFileInfo&) const = default;
};

inline constexpr std::string_view kFileProcessing = "processing";
inline constexpr std::string_view kFileReady = "ready";
inline constexpr std::string_view kFileFailed = "failed";

// The error stored on files whose extraction no one finished before the vault was opened.
inline constexpr std::string_view kInterruptedFileError =
    "Uygulama kapandığında işleniyordu — yeniden deneyin.";

// The name and bytes of a file taken back for a new extraction.
struct FileForProcessing {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// The text an extraction gave a file (UTF-8), and whether optical character recognition
// produced it.
struct ExtractedFileText {
  std::string text;
  bool used_ocr = false;

  bool operator==(const ExtractedFileText&) const = default;
};

// What an extraction gives a file: its text, or the message of its failure.
using ExtractionOutcome = std::variant<ExtractedFileText, std::string>;

// A ready file's name and extracted text.
struct FileText {
  std::string name;
  std::string text;

  bool operator==(const FileText&) const = default;
};

// Operations on the "vault_files" table of the open vault. Each prepares, runs and finalises its
// statements within the call, opens no transaction, and answers database failures through
// map_db_error at once.
// REQUIRES: the caller holds the vault lock.

// Stores a new file as "processing" with its bytes and their length, created at one reading of
// `clock`, and answers its new id. A conversation id that names no conversation fails on the
// foreign key and stores nothing.
Result<std::string> add_file(Vault& vault, const Clock& clock,
                             std::optional<std::string_view> conversation_id, std::string_view name,
                             std::string_view kind, std::span<const std::uint8_t> content);

// The files of one conversation, or of the whole vault when `conversation_id` is empty; newest
// import first, equal times by ascending id. A row that cannot be read fails the whole call.
Result<std::vector<VaultFileInfo>> list_files(Vault& vault,
                                              std::optional<std::string_view> conversation_id);

// The extracted text, whatever the status; empty when the file has none or no file has `id`.
Result<std::optional<std::string>> file_text(Vault& vault, std::string_view id);

// Puts the file into the conversation. An id that names no file changes nothing and succeeds;
// a conversation id that names no conversation fails on the foreign key.
Result<void> move_file(Vault& vault, std::string_view id, std::string_view conversation_id);

// Deletes the file with its bytes and text. Other "dosya bulunamadı" when no row has `id`.
Result<void> delete_file(Vault& vault, std::string_view id);

// Takes a file back to "processing" with its error cleared (text, count and method stay until
// the extraction ends) and answers its name and bytes. Other "dosya bulunamadı" for an unknown
// id; Other "dosyanın özgün hâli kasada yok" for a row without bytes, which is left unchanged.
Result<FileForProcessing> begin_file_processing(Vault& vault, std::string_view id);

// Writes the outcome of an extraction: "ready" with the text, its number of characters and the
// method "ocr" or "text"; or "failed" with the message and no text. An id that names no file
// (deleted meanwhile) writes nothing and succeeds.
Result<void> finish_file_processing(Vault& vault, std::string_view id,
                                    const ExtractionOutcome& outcome);

// Marks "failed" with kInterruptedFileError every file still "processing" whose id is not in
// `spared_ids` (the files an extraction of this process is still working on); text, count and
// method stay. Answers the number of files changed.
Result<std::uint64_t> fail_interrupted_files(Vault& vault, const std::set<std::string>& spared_ids);

// The name and text of every ready file of the conversation, oldest import first, equal times
// by ascending id. A row that cannot be read fails the whole call.
Result<std::vector<FileText>> ready_file_texts(Vault& vault, std::string_view conversation_id);

// Reads columns 0-9 of the statement's current row in the order of VaultFileInfo's fields.
Result<VaultFileInfo> file_info_from_row(const Statement& row);

// Reads columns 0-1 (name, text) of the statement's current row.
Result<FileText> file_text_from_row(const Statement& row);

}  // namespace mirvak
