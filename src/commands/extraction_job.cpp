#include "commands/extraction_job.h"

#include <exception>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "commands/with_open_vault.h"
#include "documents/extract_text.h"
#include "vault/stores/files_store.h"

namespace mirvak {
namespace {

bool is_stopping(ExtractionRecord& record, const std::string& id) {
  std::lock_guard lock(record.mutex);
  return record.stopping.contains(id);
}

ExtractionOutcome extract_outcome(ExtractionRecord& record, const ExtractionJob& job) {
  std::lock_guard one_at_a_time(record.one_at_a_time);
  try {
    ExtractionLimits limits;
    limits.stopped = [&record, &job] { return is_stopping(record, job.id); };
    auto extracted = extract_text(job.bytes, job.name, limits);
    if (!extracted) return app_error_message(extracted.error());
    return ExtractedFileText{std::move(extracted->text), extracted->used_ocr};
  } catch (const std::exception& failure) {
    return std::string(failure.what());
  } catch (...) {
    return std::string("beklenmeyen iç hata");
  }
}

// Drops one hold of `id`. REQUIRES: record.mutex is held.
void release_hold(ExtractionRecord& record, const std::string& id) {
  auto held = record.held.find(id);
  if (held != record.held.end()) record.held.erase(held);
  if (!record.held.contains(id)) record.stopping.erase(id);
}

// Writes the outcome kept for `id`, if it is still there. Whoever takes it out of `kept` writes
// it, so it is written once even when an opening settles the files at the same time.
// REQUIRES: the vault lock is held (the record's lock is taken inside it, never around it).
Result<void> write_kept_outcome(ExtractionRecord& record, Vault& vault, const std::string& id) {
  std::optional<ExtractionOutcome> outcome;
  {
    std::lock_guard lock(record.mutex);
    auto found = record.kept.find(id);
    if (found == record.kept.end()) return ok();
    outcome = std::move(found->second);
    record.kept.erase(found);
  }
  return finish_file_processing(vault, id, *outcome);
}

// Extracts one file, keeps its outcome in place of its hold, and writes it if a vault is open.
// `released` tells the caller whether the hold is gone.
void finish_job(AppState& state, EventEmitter& events, ExtractionJob& job, bool& released) {
  ExtractionRecord& record = state.extractions;
  ExtractionOutcome outcome = extract_outcome(record, job);
  job.bytes = {};
  {
    // Kept and released in one step: an opening sees the file either held or kept, never
    // neither, so it never marks a finished extraction as interrupted.
    std::lock_guard lock(record.mutex);
    // A stopped file has no row left to write to.
    if (!record.stopping.contains(job.id)) record.kept.insert_or_assign(job.id, std::move(outcome));
    release_hold(record, job.id);
    released = true;
  }
  // A locked vault leaves the outcome kept for the next opening. Any other failure leaves the
  // row "processing" until the next opening marks it failed; there is no log to tell, and the
  // page learns of the row from the list.
  [[maybe_unused]] auto written = with_open_vault(state, [&](Vault& vault) -> Result<void> {
    return write_kept_outcome(record, vault, job.id);
  });
  try {
    events.emit(kFilesChangedEvent, Json(job.id));
  } catch (...) {
    // A failure to tell the page changes nothing stored.
  }
}

void run_extraction_jobs(AppState& state, EventEmitter& events, std::vector<ExtractionJob> jobs) {
  ExtractionRecord& record = state.extractions;
  for (auto& slot : jobs) {
    ExtractionJob job = std::move(slot);
    bool released = false;
    try {
      finish_job(state, events, job, released);
    } catch (...) {
      // Out of memory while keeping an outcome: the file stays "processing" until the next
      // opening marks it failed, so its hold must not outlive the job.
      if (!released) {
        std::lock_guard lock(record.mutex);
        release_hold(record, job.id);
      }
    }
  }
  jobs.clear();
  std::lock_guard lock(record.mutex);
  --record.running_threads;
  record.idle.notify_all();
}

}  // namespace

std::mutex& extraction_lock(AppState& state) { return state.extractions.one_at_a_time; }

Result<void> spawn_extraction_thread(AppState& state, EventEmitter& events,
                                     std::vector<ExtractionJob> jobs) {
  if (jobs.empty()) return ok();
  ExtractionRecord& record = state.extractions;
  std::vector<std::string> ids;
  for (const auto& job : jobs) ids.push_back(job.id);
  {
    std::lock_guard lock(record.mutex);
    ++record.running_threads;
    for (const auto& id : ids) record.held.insert(id);
  }
  try {
    std::thread(run_extraction_jobs, std::ref(state), std::ref(events), std::move(jobs)).detach();
  } catch (const std::system_error& failure) {
    std::lock_guard lock(record.mutex);
    --record.running_threads;
    for (const auto& id : ids) release_hold(record, id);
    record.idle.notify_all();
    return AppError::other(std::string("belge işleme başlatılamadı: ") + failure.what());
  }
  return ok();
}

Result<void> settle_files_on_open(AppState& state, Vault& vault) {
  ExtractionRecord& record = state.extractions;
  // One look at both: a job moves its file from held to kept in one step, so every file of a
  // running job is in exactly one of them here.
  std::vector<std::string> kept_ids;
  std::set<std::string> held;
  {
    std::lock_guard lock(record.mutex);
    for (const auto& [id, outcome] : record.kept) kept_ids.push_back(id);
    held.insert(record.held.begin(), record.held.end());
  }
  for (const auto& id : kept_ids) {
    // A kept outcome that cannot be written is dropped; the marking below fails its file.
    [[maybe_unused]] auto written = write_kept_outcome(record, vault, id);
  }
  auto failed = fail_interrupted_files(vault, held);
  if (!failed) return failed.error();
  return ok();
}

void stop_extraction(AppState& state, const std::string& id) {
  ExtractionRecord& record = state.extractions;
  std::lock_guard lock(record.mutex);
  if (record.held.contains(id)) record.stopping.insert(id);
}

void stop_all_extractions(AppState& state) {
  ExtractionRecord& record = state.extractions;
  std::lock_guard lock(record.mutex);
  record.stopping.insert(record.held.begin(), record.held.end());
  record.kept.clear();
}

void wait_for_extractions_idle(AppState& state) {
  ExtractionRecord& record = state.extractions;
  std::unique_lock lock(record.mutex);
  record.idle.wait(lock, [&] { return record.running_threads == 0; });
}

}  // namespace mirvak
