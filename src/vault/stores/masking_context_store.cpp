/*
 * Joins two vault reads into one value, settings first, so their error is the one answered if both
 * would fail; the dictionary is read even when masking is switched off.
 */
#include "vault/stores/masking_context_store.h"

#include <utility>

#include "vault/stores/dictionary_store.h"
#include "vault/stores/settings_store.h"

namespace mirvak {

Result<MaskingContext> masking_context(Vault& vault) {
  auto settings = masking_settings(vault);
  if (!settings) return settings.error();
  auto dictionary = list_dictionary(vault);
  if (!dictionary) return dictionary.error();
  MaskingContext context;
  context.enabled = settings->enabled;
  context.enabled_kinds = enabled_kinds_from_rules(settings->rules);
  context.dictionary = std::move(*dictionary);
  return context;
}

}  // namespace mirvak
