#pragma once

#include "account/account_profile.h"
#include "account/court_decisions.h"
#include "account/sign_in.h"
#include "base/json.h"
#include "masking/placeholders.h"
#include "vault/stores/conversations_store.h"
#include "vault/stores/documents_store.h"
#include "vault/stores/files_store.h"
#include "vault/stores/messages_store.h"

namespace mirvak {

// The forms in which the page receives stored records and masking results (camelCase keys).

// {"id","title","locality","updatedAt"}, in that order.
void to_json(Json& json, const ConversationSummary& conversation);

// {"id","role","content","sentContent","createdAt"}, in that order; "sentContent" is null when
// absent.
void to_json(Json& json, const MessageRecord& message);

// {"id","conversationId","messageId","title","conversationTitle","chars","createdAt",
// "updatedAt"}, in that order; absent values are null.
void to_json(Json& json, const DocumentSummary& summary);

// {"id","conversationId","title","content","updatedAt"}, in that order; an absent
// conversation is null.
void to_json(Json& json, const DocumentRecord& record);

// {"id","conversationId","name","kind","status","extractedChars","sizeBytes","method","error",
// "createdAt"} in that order; an absent value is null, never left out.
void to_json(Json& json, const VaultFileInfo& file);

// {"token", "real", "kind", "kindLabel"}.
void to_json(Json& json, const MaskEntry& entry);

// {"masked", "replaced", "entries"}.
void to_json(Json& json, const MaskResult& result);

// {"id", "citation", "text"}, in that order.
void to_json(Json& json, const DecisionDetail& detail);

// {"id", "label", "used", "limit"}, in that order; no limit is null.
void to_json(Json& json, const QuotaItem& item);

// {"name", "email", "initials", "plan", "period", "renewsAt", "quotas"}, in that order; an
// absent plan, period or renewal is null.
void to_json(Json& json, const AccountProfile& profile);

// {"signedIn", "profile"}; no profile is null.
void to_json(Json& json, const AccountStatus& status);

// {"url"}.
void to_json(Json& json, const LoginStart& start);

}  // namespace mirvak
