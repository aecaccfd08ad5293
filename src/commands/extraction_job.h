#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/result.h"
#include "commands/app_state.h"
#include "platform/events.h"
#include "vault/vault.h"

namespace mirvak {

// One stored file handed to the background extraction. The thread owns it and drops the bytes
// once the file's outcome is written.
struct ExtractionJob {
  std::string id;    // the file's id in "vault_files"
  std::string name;  // the stored name; picks the reader
  std::vector<std::uint8_t> bytes;
};

// The event sent after each file; its payload is the file id as a JSON string.
inline constexpr std::string_view kFilesChangedEvent = "files-changed";

// The extractions of one AppState share its ExtractionRecord; the functions below act on the
// extractions of the state handed in.

// Starts one detached thread that works through `jobs` in order and returns at once. For each
// job the thread takes extraction_lock, extracts the text, releases the lock, and only then
// writes the outcome through with_open_vault ("ready" with the text, or "failed" with the
// error's message) and emits "files-changed" with the id, written or not.
//
// From this call until its outcome is written or kept, a job's file is held: the opening of
// the vault leaves it "processing" (settle_files_on_open). An outcome whose write finds no open
// vault is kept in memory and written by the next opening, so locking the vault during an
// extraction loses nothing unless the process ends first.
//
// Other "belge işleme başlatılamadı: {}" with the system's text when no thread can be started;
// nothing holds the files then, and the next opening marks them failed.
// REQUIRES: `state` and `events` outlive the thread (tests: wait_for_extractions_idle).
Result<void> spawn_extraction_thread(AppState& state, EventEmitter& events,
                                     std::vector<ExtractionJob> jobs);

// Run by every opening of the vault before it is made available: writes the outcomes kept while
// the vault was locked, then marks failed (fail_interrupted_files) every file still
// "processing" that no extraction of this process holds. A kept outcome that cannot be written
// is dropped, and its file is marked failed with the others. A failure of the marking is
// answered: the opening must fail then.
// REQUIRES: the caller holds the vault lock and installs `vault` in the same hold, so that no
// extraction's write can fall between this call and the vault becoming available.
Result<void> settle_files_on_open(AppState& state, Vault& vault);

// The lock that lets one extraction of `state` run at a time. It guards no data; it is never
// held together with the vault lock.
std::mutex& extraction_lock(AppState& state);

// Ends the extraction of file `id` between two pages, when one runs or waits: the file was
// deleted. Its outcome is neither written nor kept.
void stop_extraction(AppState& state, const std::string& id);
// The same for every file held now, and drops the outcomes kept for the next opening: the
// vault they belong to was destroyed.
void stop_all_extractions(AppState& state);

// Blocks until no extraction thread of `state` is running. Threads started later are not
// waited for.
void wait_for_extractions_idle(AppState& state);

}  // namespace mirvak
