/*
 * Answers the page's calls on stored documents and writes one out as a DOCX or UDF file. List,
 * get, update and delete each come down to one store operation. Export chains read_document,
 * export_format, export_bytes, export_file_stem and save_export, and an error at any fallible step
 * ends it with that error as the answer. The handlers share no data of their own; an export works
 * on the record it read at the start.
 */
#include "commands/document_commands.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "base/white_space.h"
#include "commands/arguments.h"
#include "commands/page_json.h"
#include "commands/with_open_vault.h"
#include "documents/document_writers.h"
#include "platform/file_replace.h"
#include "vault/stores/documents_store.h"

namespace mirvak {
namespace {

// Counted in code points, not bytes: 80 times "ş" is kept whole although it takes 160 bytes in
// UTF-8.
constexpr std::size_t kMaxStemChars = 80;
constexpr std::string_view kSaveDialogTitle = "Belgeyi kaydet";

// filter_name and export_bytes treat whatever is not Docx as Udf, so a third format needs its own
// branch in both.
enum class ExportFormat { Docx, Udf };

// The format named exactly (case counts) by `name`, or none.
std::optional<ExportFormat> export_format(std::string_view name) {
  // The accepted name is later used as the file extension too, so the exact match also limits the
  // extension to "docx" or "udf"; "DOCX" and ".docx" give none.
  if (name == "docx") return ExportFormat::Docx;
  if (name == "udf") return ExportFormat::Udf;
  return std::nullopt;
}

std::string_view filter_name(ExportFormat format) {
  return format == ExportFormat::Docx ? "Word belgesi" : "UYAP belgesi (UDF)";
}

// Only the DOCX writer is given the title. For a UDF the title shows up just in the suggested file
// name.
Result<std::vector<std::uint8_t>> export_bytes(ExportFormat format,
                                               const DocumentRecord& document) {
  if (format == ExportFormat::Docx) return write_docx(document.title, document.content);
  return write_udf(document.content);
}

bool is_forbidden_in_file_name(std::int32_t code_point) {
  switch (code_point) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
      return true;
    default:
      return false;
  }
}

// The document of `id`, read under the vault lock.
Result<DocumentRecord> read_document(AppState& state, const std::string& id) {
  // The record is returned by value, so callers can go on using it after the lock is released.
  return with_open_vault(state, [&](Vault& vault) { return get_document(vault, id); });
}

// Asks where to save, then writes `bytes` there. The answer is the path written, or null when
// the user cancelled. Runs without the vault lock.
Result<Json> save_export(Dialogs& dialogs, const std::string& suggested_name, ExportFormat format,
                         std::string_view extension, const std::vector<std::uint8_t>& bytes) {
  // The extension is the bare format name without a dot, the same text that ends the suggested
  // name.
  const FileFilter filter{std::string(filter_name(format)), {std::string(extension)}};
  const auto path = dialogs.pick_save_path(std::string(kSaveDialogTitle), suggested_name, filter);
  // A cancelled dialog, or an answer that names no local file, writes nothing.
  if (!path || path->empty() || !path->is_absolute()) return Json(nullptr);
  // Written beside the target and renamed over it, so a failure part-way leaves the user's
  // earlier file as it was.
  if (auto written = replace_file(*path, bytes, FileAccess::Document); !written)
    return written.error();
  // A native path is a run of bytes that need not be valid UTF-8, while a JSON string must be. The
  // text answered can therefore differ from the real path when its bytes are malformed.
  return Json(utf8_lossy(std::string_view(path->native())));
}

}  // namespace

std::string export_file_stem(std::string_view title) {
  std::string replaced;
  replaced.reserve(title.size());
  // The loop has no step of its own: next_code_point moves offset past what it decoded.
  for (std::size_t offset = 0; offset < title.size();) {
    const std::int32_t code_point = next_code_point(title, offset);
    // A negative value marks bytes that are not valid UTF-8. The replacement character keeps the
    // result valid, and testing this first keeps negative values away from the cast below.
    if (code_point < 0) {
      append_utf8(replaced, U'\uFFFD');
    } else if (is_forbidden_in_file_name(code_point)) {
      replaced += '-';
    } else {
      append_utf8(replaced, static_cast<char32_t>(code_point));
    }
  }
  // A view into `replaced`, hence the copy into a new string on return.
  const std::string_view stem = first_code_points(trim_white_space(replaced), kMaxStemChars);
  if (stem.empty()) return "Belge";
  return std::string(stem);
}

void register_document_commands(CommandTable& table) {
  table.add(
      "documents_list", Runs::EventLoop,
      [](CommandContext& context, std::optional<std::string> conversation_id) {
        return with_open_vault(context.state, [&](Vault& vault) {
          // A missing conversationId reaches the store as no value, distinct from an empty string.
          // The optional type is spelled out because a string_view and nullopt have no common type
          // for the conditional.
          return list_documents(vault, conversation_id
                                           ? std::optional<std::string_view>(*conversation_id)
                                           : std::nullopt);
        });
      },
      OptionalTextArg{"conversationId"});

  table.add(
      "document_get", Runs::EventLoop,
      [](CommandContext& context, std::string id) { return read_document(context.state, id); },
      TextArg{"id"});

  table.add(
      "document_update", Runs::EventLoop,
      [](CommandContext& context, std::string id, std::string title,
         std::string content) -> Result<void> {
        // A view into title, which must stay unchanged until update_document returns. The title "
        // Rapor " is passed on as "Rapor"; the content goes on untrimmed.
        const std::string_view trimmed = trim_white_space(title);
        // Decided before the vault is asked for, so a blank title gets this text even while the
        // vault is locked.
        if (trimmed.empty()) return AppError::other("belge adı boş olamaz");
        const Clock& clock = *context.state.clock;
        return with_open_vault(context.state, [&](Vault& vault) {
          return update_document(vault, clock, id, trimmed, content);
        });
      },
      TextArg{"id"}, TextArg{"title"}, TextArg{"content"});

  table.add(
      "document_delete", Runs::EventLoop,
      [](CommandContext& context, std::string id) {
        return with_open_vault(context.state,
                               [&](Vault& vault) { return delete_document(vault, id); });
      },
      TextArg{"id"});

  // A task because the save dialog returns only with the user's answer; on the event loop that
  // wait would hold up the other calls.
  table.add(
      "document_export", Runs::Task,
      [](CommandContext& context, std::string id, std::string format_name) -> Result<Json> {
        // Read before the format is looked at, so when both the id and the format are bad, the
        // answer is the error about the document.
        auto document = read_document(context.state, id);
        if (!document) return document.error();
        const auto format = export_format(format_name);
        if (!format) return AppError::other("bilinmeyen biçim: " + format_name);
        // The bytes are complete before the dialog opens; the text is the one read above.
        auto bytes = export_bytes(*format, *document);
        if (!bytes) return bytes.error();
        // The title "A/B" exported as "udf" suggests "A-B.udf".
        const std::string suggested_name = export_file_stem(document->title) + "." + format_name;
        return save_export(context.app.dialogs, suggested_name, *format, format_name, *bytes);
      },
      TextArg{"id"}, TextArg{"format"});
}

}  // namespace mirvak
