/*
 * Swaps detected values in a text for numbered placeholders and puts them back. mask_text takes
 * the detector's spans, folds each value to a key and asks the session for an entry with that key;
 * a miss draws a new token and stores the entry. unmask_text goes the other way, looking up the
 * tokens found by the placeholder pattern. Both depend on MaskSession, whose two indexes, by key
 * and by token, lead into one list of entries, and whose counters supply the numbers.
 */
#include "masking/placeholders.h"

#include <algorithm>
#include <limits>

#include "base/concat.h"
#include "masking/compiled_dictionary.h"
#include "masking/detector.h"
#include "masking/regex_pattern.h"
#include "masking/turkish_fold.h"
#include "platform/parallel_tasks.h"
#include "platform/processor_count.h"

namespace mirvak {
namespace {

// From this length on, the spans' values are folded on every processor.
constexpr std::size_t kParallelMaskBytes = 256 * 1024;

// The unsigned 32-bit number of a token's tail: an optional "+", then ASCII digits only.
std::optional<std::uint32_t> parse_token_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so value is below 2^32 before the next multiplication and the
    // 64-bit sum cannot overflow: 4294967295 is accepted, 4294967296 is not.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> token_number(std::string_view token) {
  while (token.starts_with('[')) token.remove_prefix(1);
  while (token.ends_with(']')) token.remove_suffix(1);
  const std::size_t underscore = token.rfind('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  return parse_token_number(token.substr(underscore + 1));
}

std::string format_token(EntityKind kind, std::uint64_t number) {
  return concat({"[", placeholder_label(kind), "_", std::to_string(number), "]"});
}

const RegexPattern& placeholder_pattern() {
  static const RegexPattern pattern(PLACEHOLDER_PATTERN);
  return pattern;
}

AppError wrong_type(std::string_view where, const Json& found, std::string_view expected) {
  return AppError::other(
      concat({where, ": invalid type: ", found.type_name(), ", expected ", expected}));
}

}  // namespace

MaskEntry make_mask_entry(std::string token, std::string real, EntityKind kind) {
  return MaskEntry{std::move(token), std::move(real), std::string(kind_label(kind)), kind};
}

MaskSession MaskSession::from_entries(std::vector<MaskEntry> entries) {
  MaskSession session;
  for (MaskEntry& entry : entries) {
    // The number counts for the kind stored in the entry, not for the label in the token: [KİŞİ_7]
    // stored as Tel raises Tel's counter to 7.
    if (auto number = token_number(entry.token)) {
      auto& counter = session.counters_[static_cast<std::size_t>(entry.kind)];
      counter = std::max(counter, *number);
    }
    session.insert(std::move(entry));
  }
  return session;
}

void MaskSession::insert(MaskEntry entry) {
  // The key is made first, since the move leaves entry.real unspecified.
  std::string key = fold_key(entry.real);
  insert_with_key(std::move(entry), std::move(key));
}

void MaskSession::insert_with_key(MaskEntry entry, std::string key) {
  const std::size_t position = entries_.size();
  // The last entry wins: when two stored entries share a key, masking uses the later one's token,
  // while the earlier token, if different, can still be unmasked.
  by_key_.insert_or_assign(std::move(key), position);
  by_token_.insert_or_assign(entry.token, position);
  entries_.push_back(std::move(entry));
}

std::optional<std::string_view> MaskSession::real_for_token(std::string_view token) const {
  const auto found = by_token_.find(token);
  if (found == by_token_.end()) return std::nullopt;
  // The view points into entries_, so it must not be kept across an insert, which can move the
  // strings.
  return std::string_view(entries_[found->second].real);
}

const MaskEntry* MaskSession::entry_for_key(std::string_view key) const {
  const auto found = by_key_.find(key);
  return found == by_key_.end() ? nullptr : &entries_[found->second];
}

std::string MaskSession::next_token(EntityKind kind) {
  auto& counter = counters_[static_cast<std::size_t>(kind)];
  // A stored table can already hold the next number (a token stored under another kind, or a
  // counter at its maximum): reusing it would give two values one placeholder.
  std::uint64_t number = std::uint64_t{counter} + 1;
  std::string token = format_token(kind, number);
  while (by_token_.contains(token)) token = format_token(kind, ++number);
  // The counter stops at 4294967295; from there each call starts again at 4294967296 and walks
  // past the tokens already in the table.
  counter = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(number, std::numeric_limits<std::uint32_t>::max()));
  return token;
}

MaskOutcome mask_text(const MaskingContext& context, std::string_view text, MaskSession& session) {
  MaskOutcome outcome;
  if (!context.enabled) {
    outcome.masked = std::string(text);
    return outcome;
  }
  // The copying below needs the spans in ascending order without overlap: a span starting before
  // copied would make the unsigned length wrap.
  const auto spans =
      context.compiled_dictionary != nullptr
          ? detect_entities(text, *context.compiled_dictionary, context.enabled_kinds)
          : detect_entities(text, context.dictionary, context.enabled_kinds);
  // Placeholders are often longer than what they replace; room for that saves copying a large
  // text when the masked text outgrows it.
  outcome.masked.reserve(text.size() + text.size() / 4);
  // Folding the spans' values is a good part of masking a long text: the keys of a window of
  // spans are folded on every processor, then the tokens handed out in order. The window bounds
  // the keys held at once.
  const std::size_t threads = text.size() >= kParallelMaskBytes ? usable_processor_count() : 1;
  constexpr std::size_t kWindowSpans = 64 * 1024;
  constexpr std::size_t kSliceSpans = 4096;
  std::vector<std::string> keys;
  std::size_t copied = 0;
  for (std::size_t window = 0; window < spans.size(); window += kWindowSpans) {
    const std::size_t window_end = std::min(spans.size(), window + kWindowSpans);
    keys.assign(window_end - window, std::string());
    // Rounded up so that a last, shorter slice is included: 10000 spans make slices of 4096, 4096
    // and 1808. A slice writes only its own keys and does not touch the session, so the tasks need
    // no lock.
    run_tasks_in_parallel((keys.size() + kSliceSpans - 1) / kSliceSpans, threads,
                          [&](std::size_t slice) {
                            const std::size_t begin = slice * kSliceSpans;
                            const std::size_t end = std::min(keys.size(), begin + kSliceSpans);
                            for (std::size_t i = begin; i < end; ++i) {
                              const DetectedSpan& span = spans[window + i];
                              keys[i] = fold_key(text.substr(span.start, span.end - span.start));
                            }
                          });
    // Runs on the calling thread in text order, so new numbers follow first appearance, and a
    // value stored for one span is found by a later span with the same key.
    for (std::size_t i = window; i < window_end; ++i) {
      const DetectedSpan& span = spans[i];
      outcome.masked.append(text.substr(copied, span.start - copied));
      const std::string_view value = text.substr(span.start, span.end - span.start);
      std::string& key = keys[i - window];
      // A known value keeps its token even when this span has another kind.
      if (const MaskEntry* known = session.entry_for_key(key)) {
        outcome.masked.append(known->token);
      } else {
        MaskEntry entry =
            make_mask_entry(session.next_token(span.kind), std::string(value), span.kind);
        outcome.masked.append(entry.token);
        outcome.new_entries.push_back(entry);
        session.insert_with_key(std::move(entry), std::move(key));
      }
      copied = span.end;
    }
  }
  outcome.masked.append(text.substr(copied));
  outcome.replaced = spans.size();
  return outcome;
}

std::string unmask_text(std::string_view text, const MaskSession& session) {
  // Repairing invalid UTF-8 replaces bytes one for one, so offsets in the subject also fit text,
  // from which the output is cut.
  const RegexSubject subject(text);
  RegexScratch& scratch = RegexScratch::for_this_thread();
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const RegexMatch& match : placeholder_pattern().find_all(subject, scratch)) {
    const auto real = session.real_for_token(text.substr(match.start, match.end - match.start));
    // copied stays put, so the unknown token goes out with the next stretch of plain text.
    if (!real) continue;
    out.append(text.substr(copied, match.start - copied));
    // The inserted value is not searched again, so one that itself looks like a placeholder stays
    // as it is.
    out.append(*real);
    copied = match.end;
  }
  out.append(text.substr(copied));
  return out;
}

Result<MaskRequest> mask_request_from_json(const Json& json) {
  if (!json.is_object()) return wrong_type("mask request", json, "a map");
  MaskRequest request;
  const auto id = json.find("conversationId");
  if (id != json.end() && !id->is_null()) {
    if (!id->is_string()) return wrong_type("`conversationId`", *id, "a string or null");
    request.conversation_id = id->get<std::string>();
  }
  const auto text = json.find("text");
  // Unlike the id, text is required and null is refused; an empty string passes.
  if (text == json.end()) return AppError::other("missing field `text`");
  if (!text->is_string()) return wrong_type("`text`", *text, "a string");
  request.text = text->get<std::string>();
  return request;
}

}  // namespace mirvak
