/*
 * Brings files the user picks into the vault, hands them to the background extraction, and answers
 * the calls that work on files already stored. files_add goes from the dialog through
 * store_chosen_file for each path to one extraction thread for the whole batch, then lists what it
 * stored. Refused files only add a note and the loop goes on, while an error ends it. file_retry
 * joins the same path at the extraction step, with name and bytes taken from the vault. Deleting a
 * file also ends its extraction.
 */
#include "commands/file_commands.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/concat.h"
#include "base/utf8.h"
#include "commands/arguments.h"
#include "commands/extraction_job.h"
#include "commands/page_json.h"
#include "commands/with_open_vault.h"
#include "documents/file_kind.h"
#include "platform/file_read.h"
#include "vault/stores/files_store.h"

namespace mirvak {
namespace {

constexpr std::string_view kDialogTitle = "Kasaya belge ekle";
constexpr std::string_view kFilterName = "Belgeler (PDF, UDF, EYP, TIFF, görüntü, DOCX)";
constexpr std::string_view kUnnamedFile = "belge";

// The view points into the caller's string, which must outlive its use.
std::optional<std::string_view> optional_view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// The file-name component of `path` as text; "belge" when it has none.
std::string stored_name(const std::filesystem::path& path) {
  // A path ending in a separator has an empty file name, and "." and ".." name directories; these
  // get the fallback.
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return std::string(kUnnamedFile);
  const std::u8string utf8 = name.u8string();
  // u8string yields char8_t, so the bytes are viewed as char without being changed.
  return utf8_lossy(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

// The note on a chosen file larger than kMaxImportBytes.
std::string too_large_note(std::string_view name) {
  // The ending "'tan" agrees in sound with the word before it, as Turkish case endings do, so a
  // different limit may need a different ending.
  return concat({name, ": ", megabytes_text(kMaxImportBytes), "'tan büyük"});
}

// Stores one chosen file and answers its job, or no job after adding a note on a refused file.
// A failure ends the whole import.
Result<std::optional<ExtractionJob>> store_chosen_file(
    CommandContext& context, const std::optional<std::string>& conversation,
    const std::filesystem::path& path, std::vector<std::string>& notes) {
  std::string name = stored_name(path);
  // Judged by the name alone, before the file is touched, so an unsupported file costs no read.
  const FileKind kind = file_kind(name);
  if (kind == FileKind::Unsupported) {
    notes.push_back(name + ": desteklenmeyen tür");
    return std::optional<ExtractionJob>();
  }
  // With an error_code the size query reports failure instead of throwing. Such a failure ends the
  // import, unlike the notes around it.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return app_error_from_io(error);
  // A file of exactly kMaxImportBytes is accepted.
  if (size > kMaxImportBytes) {
    notes.push_back(too_large_note(name));
    return std::optional<ExtractionJob>();
  }
  // The file can grow after its size was taken, so the read has the limit as well. An empty
  // optional means the limit was passed and gives the same note as above.
  auto bytes = read_file_at_most(path, size, kMaxImportBytes);
  if (!bytes) return bytes.error();
  if (!bytes->has_value()) {
    notes.push_back(too_large_note(name));
    return std::optional<ExtractionJob>();
  }
  // The vault is asked for again with each file because it may have been locked since the check in
  // files_add.
  auto id = with_open_vault(context.state, [&](Vault& vault) {
    return add_file(vault, *context.state.clock, optional_view(conversation), name,
                    file_kind_label(kind), **bytes);
  });
  if (!id) return id.error();
  // The bytes are moved into the job only now, after add_file has used them; moving them earlier
  // would store an empty file.
  return std::optional<ExtractionJob>(
      ExtractionJob{std::move(*id), std::move(name), std::move(**bytes)});
}

// Two notes "a" and "b" give "a; b"; no notes give an empty text.
std::string joined(const std::vector<std::string>& notes) {
  std::string text;
  for (const auto& note : notes) {
    if (!text.empty()) text += "; ";
    text += note;
  }
  return text;
}

// The vault lock is taken for the open check, for each stored file and for the answer, never
// across the dialog or a file read.
Result<std::vector<VaultFileInfo>> files_add(CommandContext& context,
                                             std::optional<std::string> conversation) {
  // Refuses a locked vault before the user is made to choose files.
  if (auto open = with_open_vault_is_open(context.state); !open) return open.error();
  const FileFilter filter{
      std::string(kFilterName),
      {"pdf", "udf", "eyp", "tif", "tiff", "png", "jpg", "jpeg", "docx", "txt"}};
  const auto paths =
      context.app.dialogs.pick_files(std::string(kDialogTitle), filter, /*allow_multiple=*/true);

  std::vector<ExtractionJob> jobs;
  std::vector<std::string> notes;
  std::optional<AppError> failure;
  // With no paths chosen the loop does nothing, and the answer is an empty list as long as the
  // vault is still open.
  for (const auto& path : paths) {
    if (path.empty()) continue;
    auto job = store_chosen_file(context, conversation, path, notes);
    if (!job) {
      failure = job.error();
      break;
    }
    if (job->has_value()) jobs.push_back(std::move(**job));
  }

  // The ids are copied out here because the jobs are moved into the thread below, and the answer
  // still needs them.
  std::set<std::string> stored_ids;
  for (const auto& job : jobs) stored_ids.insert(job.id);
  // Files stored before a failure are extracted too: nothing else would pick them up before
  // the next opening of the vault.
  if (!jobs.empty()) {
    auto started = spawn_extraction_thread(context.state, context.app.events, std::move(jobs));
    // An earlier failure is kept in preference to this one, so the page is told what went wrong
    // first.
    if (!started && !failure) failure = started.error();
  }
  // Files stored before the failure stay in the vault. If the second of three cannot be read, the
  // first is stored and extracted, the third is not tried, and the answer is the error.
  if (failure) return *failure;
  // Notes become the answer only when no file was stored; with one stored and one refused, the
  // list is answered.
  if (stored_ids.empty() && !notes.empty()) return AppError::other(joined(notes));

  // Read back after the thread has started, so an entry may already show its extraction's outcome.
  // The filter by id leaves out files that were there before this call.
  auto listed = with_open_vault(
      context.state, [&](Vault& vault) { return list_files(vault, optional_view(conversation)); });
  if (!listed) return listed.error();
  std::vector<VaultFileInfo> added;
  for (auto& file : *listed) {
    if (stored_ids.contains(file.id)) added.push_back(std::move(file));
  }
  return added;
}

// Takes the name and bytes out under the vault lock, and starts the thread after releasing it. If
// no thread can be started, that error is the answer.
Result<void> file_retry(CommandContext& context, const std::string& id) {
  auto file = with_open_vault(context.state,
                              [&](Vault& vault) { return begin_file_processing(vault, id); });
  if (!file) return file.error();
  std::vector<ExtractionJob> jobs;
  jobs.push_back(ExtractionJob{id, std::move(file->name), std::move(file->bytes)});
  return spawn_extraction_thread(context.state, context.app.events, std::move(jobs));
}

}  // namespace

void register_file_commands(CommandTable& table) {
  // A task, since it waits for the dialog and reads whole files.
  table.add("files_add", Runs::Task, files_add, OptionalTextArg{"conversationId"});
  table.add(
      "files_list", Runs::EventLoop,
      [](CommandContext& context, std::optional<std::string> conversation) {
        return with_open_vault(context.state, [&](Vault& vault) {
          return list_files(vault, optional_view(conversation));
        });
      },
      OptionalTextArg{"conversationId"});
  table.add(
      "file_text", Runs::EventLoop,
      [](CommandContext& context, std::string id) -> Result<Json> {
        auto text =
            with_open_vault(context.state, [&](Vault& vault) { return file_text(vault, id); });
        if (!text) return text.error();
        // No stored text is answered as null, which the page can tell from an empty string.
        return *text ? Json(std::move(**text)) : Json(nullptr);
      },
      TextArg{"id"});
  table.add(
      "file_attach", Runs::EventLoop,
      [](CommandContext& context, std::string id, std::string conversation) {
        return with_open_vault(context.state,
                               [&](Vault& vault) { return move_file(vault, id, conversation); });
      },
      TextArg{"id"}, TextArg{"conversationId"});
  table.add(
      "file_delete", Runs::EventLoop,
      [](CommandContext& context, std::string id) {
        auto deleted =
            with_open_vault(context.state, [&](Vault& vault) { return delete_file(vault, id); });
        // Only after a successful delete: a file whose delete failed is still stored and needs its
        // outcome. Once marked, a running extraction drops its outcome instead of keeping it for a
        // row that is gone.
        if (deleted) stop_extraction(context.state, id);
        return deleted;
      },
      TextArg{"id"});
  // Can run on the event loop because the extraction itself happens on the thread it starts.
  table.add(
      "file_retry", Runs::EventLoop,
      [](CommandContext& context, std::string id) { return file_retry(context, id); },
      TextArg{"id"});
}

}  // namespace mirvak
