#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "masking/masking_context.h"
#include "masking/placeholders.h"
#include "vault/stores/messages_store.h"

namespace mirvak {

// The title of a conversation as its cloud copy carries it.
//
// The page titles a new conversation with the first line of its first message, cut after 59
// UTF-16 code units and ended with "…". A value that such a cut splits ("TR18 0" of an IBAN,
// seven digits of an identity number, the first name of a dictionary name) is no longer found by
// the masking, so a cut title is never masked as it stands: the line it was cut from is masked
// whole and then cut again, before any placeholder the cut would split. That line is the one in
// a user message that holds the title's text, else the first line of the first user message
// (the title's own line was never stored, as when the first message failed to be saved).

// The longest title in UTF-16 code units; a longer line keeps kTitleKeptUnits and "…".
inline constexpr std::size_t kTitleUnits = 60;
inline constexpr std::size_t kTitleKeptUnits = kTitleUnits - 1;

// Whether `title` has the form of a cut: "…" after 59 units, or after 58 when the 59th would have
// halved a character.
bool is_cut_title(std::string_view title);

// The title rule on a masked line: the line when it has at most kTitleUnits code units, else its
// first kTitleKeptUnits units and "…", cut earlier so as to halve neither a character nor a
// placeholder.
std::string cut_masked_title(std::string_view masked_line);

// `title` masked with the conversation's table (`session`), new entries added to it. A cut title
// (is_cut_title) is rebuilt from its line in `messages` (oldest first) as described above; with
// no user message to rebuild it from, it is "…" alone (such a conversation has nothing to send).
// Any other title, and every title while masking is switched off, is masked as it stands (with
// masking off: unchanged).
MaskOutcome mask_cloud_title(const MaskingContext& context, std::string_view title,
                             std::span<const MessageRecord> messages, MaskSession& session);

}  // namespace mirvak
