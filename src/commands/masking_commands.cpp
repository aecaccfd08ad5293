#include "commands/masking_commands.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/concat.h"
#include "base/utf8.h"
#include "base/white_space.h"
#include "commands/arguments.h"
#include "commands/cached_masking_context.h"
#include "commands/masking_arguments.h"
#include "commands/page_json.h"
#include "commands/with_open_vault.h"
#include "masking/masking_context.h"
#include "masking/masking_settings.h"
#include "masking/placeholders.h"
#include "vault/stores/dictionary_store.h"
#include "vault/stores/mask_entries_store.h"
#include "vault/stores/messages_store.h"
#include "vault/stores/settings_store.h"
#include "vault/transaction.h"

namespace mirvak {
namespace {

// A text masked against the masking context and a conversation's table, with the session that
// holds the table after masking (stored entries first, then the new ones).
struct MaskedText {
  MaskOutcome outcome;
  MaskSession session;
};

// Masks `text` with the vault's masking context and the table of `conversation_id` (an empty
// table when there is none). Writes nothing.
Result<MaskedText> mask_with_vault(Vault& vault, DictionaryCache& cache,
                                   const std::optional<std::string>& conversation_id,
                                   std::string_view text) {
  auto context = cached_masking_context(vault, cache);
  if (!context) return context.error();
  MaskedText masked;
  if (conversation_id) {
    auto session = load_mask_entries(vault, *conversation_id);
    if (!session) return session.error();
    masked.session = std::move(*session);
  }
  masked.outcome = mask_text(*context, text, masked.session);
  return masked;
}

MaskResult mask_result(MaskedText masked) {
  return MaskResult{std::move(masked.outcome.masked), masked.outcome.replaced,
                    masked.session.entries()};
}

// Stores the request's text as a user message (the real text as content, the masked text as
// the sent form) together with the placeholders its masking added. Both go in one transaction:
// a sent form whose placeholders are missing from the table could later have them handed to
// other values, and a reply would then be unmasked to the wrong name.
Result<MaskResult> commit_message(Vault& vault, DictionaryCache& cache, const Clock& clock,
                                  const std::string& conversation_id, std::string_view text) {
  auto masked = mask_with_vault(vault, cache, conversation_id, text);
  if (!masked) return masked.error();
  auto transaction = Transaction::begin(vault.connection());
  if (!transaction) return transaction.error();
  auto message =
      append_message(vault, clock, conversation_id, "user", text, masked->outcome.masked);
  if (!message) return message.error();
  if (auto added = add_mask_entries(vault, clock, conversation_id, masked->outcome.new_entries);
      !added) {
    return added.error();
  }
  if (auto committed = transaction->commit(); !committed) return committed.error();
  return mask_result(std::move(*masked));
}

// Other "taraf adı en fazla 256 karakter olabilir" when `value`, without the white space around
// it (which is not stored), is longer than a party name may be.
Result<void> check_name_length(std::string_view value) {
  if (character_count(trim_white_space(value)) <= kMaxDictionaryNameCharacters) return ok();
  return AppError::other(concat(
      {"taraf adı en fazla ", std::to_string(kMaxDictionaryNameCharacters), " karakter olabilir"}));
}

}  // namespace

void register_masking_commands(CommandTable& table) {
  table.add("masking_settings_get", Runs::EventLoop,
            [](CommandContext& context) -> Result<MaskingSettings> {
              return with_open_vault(context.state,
                                     [](Vault& vault) { return masking_settings(vault); });
            });

  table.add(
      "masking_settings_set", Runs::EventLoop,
      [](CommandContext& context, MaskingSettings settings) -> Result<void> {
        return with_open_vault(context.state,
                               [&](Vault& vault) { return set_masking_settings(vault, settings); });
      },
      MaskingSettingsArg{"settings"});

  table.add("dictionary_list", Runs::EventLoop,
            [](CommandContext& context) -> Result<std::vector<DictionaryEntry>> {
              return with_open_vault(context.state,
                                     [](Vault& vault) { return list_dictionary(vault); });
            });

  table.add(
      "dictionary_add", Runs::EventLoop,
      [](CommandContext& context, std::string value, EntityKind kind) -> Result<void> {
        const Clock& clock = *context.state.clock;
        AppState& state = context.state;
        return with_open_vault(state, [&](Vault& vault) -> Result<void> {
          if (auto checked = check_name_length(value); !checked) return checked.error();
          state.dictionary_cache.note_change();
          return add_dictionary_entry(vault, clock, value, kind);
        });
      },
      TextArg{"value"}, EntityKindArg{"kind"});

  table.add(
      "dictionary_remove", Runs::EventLoop,
      [](CommandContext& context, std::string value) -> Result<void> {
        AppState& state = context.state;
        return with_open_vault(state, [&](Vault& vault) {
          state.dictionary_cache.note_change();
          return remove_dictionary_entry(vault, value);
        });
      },
      TextArg{"value"});

  table.add(
      "masking_preview", Runs::EventLoop,
      [](CommandContext& context, MaskRequest request) -> Result<MaskResult> {
        return with_open_vault(context.state, [&](Vault& vault) -> Result<MaskResult> {
          auto masked = mask_with_vault(vault, context.state.dictionary_cache,
                                        request.conversation_id, request.text);
          if (!masked) return masked.error();
          return mask_result(std::move(*masked));
        });
      },
      MaskRequestArg{"request"});

  table.add(
      "masking_commit", Runs::EventLoop,
      [](CommandContext& context, MaskRequest request) -> Result<MaskResult> {
        // Checked before the vault lock, so a locked vault answers this too.
        if (!request.conversation_id) return AppError::other("sohbet kimliği gerekli");
        const Clock& clock = *context.state.clock;
        return with_open_vault(context.state, [&](Vault& vault) {
          return commit_message(vault, context.state.dictionary_cache, clock,
                                *request.conversation_id, request.text);
        });
      },
      MaskRequestArg{"request"});

  table.add(
      "masking_unmask", Runs::EventLoop,
      [](CommandContext& context, std::string conversation_id,
         std::string text) -> Result<std::string> {
        return with_open_vault(context.state, [&](Vault& vault) -> Result<std::string> {
          auto session = load_mask_entries(vault, conversation_id);
          if (!session) return session.error();
          return unmask_text(text, *session);
        });
      },
      TextArg{"conversationId"}, TextArg{"text"});

  table.add(
      "mapping_table", Runs::EventLoop,
      [](CommandContext& context, std::string conversation_id) -> Result<std::vector<MaskEntry>> {
        return with_open_vault(context.state, [&](Vault& vault) -> Result<std::vector<MaskEntry>> {
          auto session = load_mask_entries(vault, conversation_id);
          if (!session) return session.error();
          return session->entries();
        });
      },
      TextArg{"conversationId"});
}

}  // namespace mirvak
