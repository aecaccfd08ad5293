#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "vault/stores/files_store.h"

namespace mirvak {

// What the background extractions of one application state share. The extraction threads are
// detached and use it until they end, so its state outlives them.
struct ExtractionRecord {
  // Lets one extraction run at a time. It guards no data; it is never held together with the
  // vault lock.
  std::mutex one_at_a_time;

  std::mutex mutex;
  std::condition_variable idle;
  int running_threads = 0;  // guarded by mutex
  // Ids of files whose outcome is not written or kept yet; a file retried while its first
  // extraction runs is held twice.
  std::multiset<std::string> held;  // guarded by mutex
  // Outcomes that found no open vault, by file id, waiting for the next opening.
  std::map<std::string, ExtractionOutcome, std::less<>> kept;  // guarded by mutex
  // Held files whose extraction is to end at the next page: deleted, or their vault destroyed.
  std::set<std::string, std::less<>> stopping;  // guarded by mutex
};

}  // namespace mirvak
