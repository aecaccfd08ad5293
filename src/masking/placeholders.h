#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "masking/entity_kind.h"
#include "masking/masking_context.h"

namespace mirvak {

// What unmasking looks for: "[", a placeholder label, "_", a number, "]".
inline constexpr std::string_view PLACEHOLDER_PATTERN = R"re(\[[A-ZÇĞİÖŞÜ]+_[0-9]+\])re";

// One placeholder mapping of a conversation.
struct MaskEntry {
  std::string token;       // "[KİŞİ_1]"
  std::string real;        // the value as it stood where it was first masked
  std::string kind_label;  // kind_label(kind), for the user interface
  EntityKind kind;         // the kind it was first masked as

  bool operator==(const MaskEntry&) const = default;
};

// The entry for a value first masked as `kind`, with its display label.
MaskEntry make_mask_entry(std::string token, std::string real, EntityKind kind);

struct MaskOutcome {
  std::string masked;
  std::vector<MaskEntry> new_entries;  // in order of creation; already in the session
  std::uint64_t replaced = 0;          // ranges replaced, reused placeholders included
};

// The placeholder table of one conversation while one command runs: a value (compared by its
// fold key) keeps its placeholder, and a new value of a kind gets that kind's next number.
// Belongs to the call that built it; never shared between threads.
class MaskSession {
 public:
  // No entries, every counter 0: a conversation without a table, or no conversation.
  MaskSession() = default;

  // The table of stored entries, in stored order. Each kind's counter starts at the highest
  // number read from its entries' tokens ("[KİŞİ_7]" -> 7; surrounding brackets are ignored,
  // tokens without a readable number leave it alone).
  static MaskSession from_entries(std::vector<MaskEntry> entries);

  // Appends the entry; its fold key and token now lead to it. Counters are left alone.
  void insert(MaskEntry entry);

  // The real value of the entry whose token is exactly `token`.
  std::optional<std::string_view> real_for_token(std::string_view token) const;

  // The entry whose real value has this fold key.
  const MaskEntry* entry_for_key(std::string_view key) const;

  // The highest placeholder number in use for the kind (0 when none).
  std::uint32_t counter(EntityKind kind) const { return counters_[static_cast<std::size_t>(kind)]; }

  // All mappings: stored ones first, then new ones in order of creation.
  const std::vector<MaskEntry>& entries() const { return entries_; }

 private:
  friend MaskOutcome mask_text(const MaskingContext&, std::string_view, MaskSession&);

  // A new placeholder for a value of `kind`: the kind's next number, moved on past any number
  // whose token the table already holds, so that two values never share a placeholder.
  std::string next_token(EntityKind kind);

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  using Index = std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>;

  // insert() with the fold key of entry.real already made.
  void insert_with_key(MaskEntry entry, std::string key);

  std::vector<MaskEntry> entries_;
  Index by_key_;
  Index by_token_;
  std::array<std::uint32_t, kAllEntityKinds.size()> counters_{};
};

// Replaces every range that the detector finds by its placeholder, reusing the session's
// placeholders and adding new entries to it. With masking switched off, the text comes back
// unchanged and the session is not touched. Cannot fail.
MaskOutcome mask_text(const MaskingContext& context, std::string_view text, MaskSession& session);

// Replaces every placeholder the session knows by its real value, in one pass from left to right;
// unknown placeholders and everything else stay as they are.
std::string unmask_text(std::string_view text, const MaskSession& session);

// The argument of masking_preview and masking_commit.
struct MaskRequest {
  std::optional<std::string> conversation_id;  // absent and null both mean none
  std::string text;

  bool operator==(const MaskRequest&) const = default;
};

// Decodes {"conversationId": text or null (may be absent), "text": text}; other members are
// ignored. A failure is Other holding the reader's description of the fault.
Result<MaskRequest> mask_request_from_json(const Json& json);

// The answer of masking_preview and masking_commit.
struct MaskResult {
  std::string masked;
  std::uint64_t replaced = 0;
  std::vector<MaskEntry> entries;  // the conversation's whole table after masking
};

}  // namespace mirvak
