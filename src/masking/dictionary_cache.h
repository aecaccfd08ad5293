#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "masking/compiled_dictionary.h"
#include "masking/entity_kind.h"
#include "masking/masking_context.h"

namespace mirvak {

// The compiled party-name dictionary kept between maskings. The stored dictionary changes
// rarely, and comparing it name by name with the compiled one would cost a pass over the whole
// dictionary on every call: instead its holder tells the cache of every change, which moves the
// revision on, and a form built at the current revision is answered as it is. Safe from several
// threads at once.
class DictionaryCache {
 public:
  // The current revision. Read it before reading the dictionary to be compiled, so that a change
  // in between leaves the form built from the older names at an older revision.
  std::uint64_t revision() const;

  // The stored dictionary may have changed (a name added or removed, another vault installed,
  // the vault locked): moves the revision on and drops the kept form, so that no party name stays
  // in memory once the vault is locked.
  void note_change();

  // The kept form, when it was built at `revision` for the kinds `enabled`; null otherwise.
  std::shared_ptr<const CompiledDictionary> kept(std::uint64_t revision,
                                                 EntityKindSet enabled) const;

  // The compiled form of the entries of `dictionary` of the kinds `enabled`, where `dictionary`
  // was read at `revision`: the kept form when kept(revision, enabled) has one, built and kept
  // otherwise (kept only while `revision` is still the current one).
  std::shared_ptr<const CompiledDictionary> compiled(std::uint64_t revision,
                                                     const std::vector<DictionaryEntry>& dictionary,
                                                     EntityKindSet enabled);

 private:
  mutable std::mutex lock_;
  std::uint64_t revision_ = 0;
  std::uint64_t kept_revision_ = 0;
  EntityKindSet kept_kinds_;
  std::shared_ptr<const CompiledDictionary> kept_;
};

}  // namespace mirvak
