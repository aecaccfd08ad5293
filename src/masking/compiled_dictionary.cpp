#include "masking/compiled_dictionary.h"

#include <mutex>
#include <string>

#include "masking/turkish_fold.h"

namespace mirvak {
namespace {

std::vector<std::string> fold_values(const std::vector<DictionaryEntry>& entries) {
  std::vector<std::string> needles;
  needles.reserve(entries.size());
  for (const DictionaryEntry& entry : entries) needles.push_back(fold_key(entry.value));
  return needles;
}

struct LastCompiled {
  std::mutex lock;
  std::shared_ptr<const CompiledDictionary> dictionary;
};

LastCompiled& last_compiled() {
  static LastCompiled last;
  return last;
}

}  // namespace

CompiledDictionary::CompiledDictionary(std::vector<DictionaryEntry> entries)
    : entries_(std::move(entries)), search_(fold_values(entries_)) {}

bool CompiledDictionary::built_from(const std::vector<DictionaryEntry>& dictionary,
                                    EntityKindSet enabled) const {
  std::size_t kept = 0;
  for (const DictionaryEntry& entry : dictionary) {
    if (!enabled.contains(entry.kind)) continue;
    if (kept == entries_.size() || entries_[kept] != entry) return false;
    ++kept;
  }
  return kept == entries_.size();
}

void CompiledDictionary::forget_kept() {
  std::shared_ptr<const CompiledDictionary> dropped;
  LastCompiled& last = last_compiled();
  const std::lock_guard<std::mutex> hold(last.lock);
  dropped.swap(last.dictionary);
}

std::shared_ptr<const CompiledDictionary> CompiledDictionary::of(
    const std::vector<DictionaryEntry>& dictionary, EntityKindSet enabled) {
  LastCompiled& last = last_compiled();
  {
    const std::lock_guard<std::mutex> hold(last.lock);
    if (last.dictionary != nullptr && last.dictionary->built_from(dictionary, enabled)) {
      return last.dictionary;
    }
  }
  // Built outside the lock: another thread's lookup of a kept form need not wait for it.
  std::vector<DictionaryEntry> entries;
  entries.reserve(dictionary.size());
  for (const DictionaryEntry& entry : dictionary) {
    if (enabled.contains(entry.kind)) entries.push_back(entry);
  }
  auto compiled = std::make_shared<const CompiledDictionary>(std::move(entries));
  const std::lock_guard<std::mutex> hold(last.lock);
  last.dictionary = compiled;
  return compiled;
}

}  // namespace mirvak
