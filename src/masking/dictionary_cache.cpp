/*
 * Keeps the last compiled dictionary for reuse, guarded by one mutex together with the revision
 * and kinds it was built for. A caller reads revision() before it reads the dictionary, then
 * passes both to compiled(); in the opposite order, old entries could be kept under a newer
 * revision.
 */
#include "masking/dictionary_cache.h"

namespace mirvak {

std::uint64_t DictionaryCache::revision() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return revision_;
}

void DictionaryCache::note_change() {
  // Declared before the lock guard, so it is destroyed after the mutex is released and freeing a
  // large dictionary holds up no other thread.
  std::shared_ptr<const CompiledDictionary> dropped;
  const std::lock_guard<std::mutex> hold(lock_);
  ++revision_;
  dropped.swap(kept_);
}

std::shared_ptr<const CompiledDictionary> DictionaryCache::kept(std::uint64_t revision,
                                                                EntityKindSet enabled) const {
  const std::lock_guard<std::mutex> hold(lock_);
  if (kept_ == nullptr || kept_revision_ != revision || !(kept_kinds_ == enabled)) return nullptr;
  return kept_;
}

std::shared_ptr<const CompiledDictionary> DictionaryCache::compiled(
    std::uint64_t revision, const std::vector<DictionaryEntry>& dictionary, EntityKindSet enabled) {
  if (auto form = kept(revision, enabled)) return form;
  // Built outside the lock: a lookup of the kept form on another thread need not wait for it.
  auto built = CompiledDictionary::build(dictionary, enabled);
  std::shared_ptr<const CompiledDictionary> dropped;
  const std::lock_guard<std::mutex> hold(lock_);
  // A change during the build makes the result outdated: built for revision 4 when revision_ is 5,
  // it still goes to this caller but is not kept.
  if (revision == revision_) {
    dropped.swap(kept_);
    kept_ = built;
    kept_revision_ = revision;
    kept_kinds_ = enabled;
  }
  return built;
}

}  // namespace mirvak
