/*
 * Builds the masking context of an open vault from settings read on each call and a compiled
 * dictionary. The cache is asked first, by revision and enabled kinds; only when it has none are
 * the stored names read and compiled.
 */
#include "commands/cached_masking_context.h"

#include "masking/masking_settings.h"
#include "vault/stores/dictionary_store.h"
#include "vault/stores/settings_store.h"

namespace mirvak {

Result<MaskingContext> cached_masking_context(Vault& vault, DictionaryCache& cache) {
  // Read once, so that the lookup and the compilation below name the same revision.
  const std::uint64_t revision = cache.revision();
  auto settings = masking_settings(vault);
  if (!settings) return settings.error();
  MaskingContext context;
  context.enabled = settings->enabled;
  context.enabled_kinds = enabled_kinds_from_rules(settings->rules);
  context.compiled_dictionary = cache.kept(revision, context.enabled_kinds);
  if (context.compiled_dictionary == nullptr) {
    auto dictionary = list_dictionary(vault);
    if (!dictionary) return dictionary.error();
    context.compiled_dictionary = cache.compiled(revision, *dictionary, context.enabled_kinds);
  }
  return context;
}

}  // namespace mirvak
