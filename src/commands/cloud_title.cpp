#include "commands/cloud_title.h"

#include <optional>

#include "base/utf8.h"
#include "base/white_space.h"
#include "masking/regex_pattern.h"

namespace mirvak {
namespace {

constexpr std::string_view kEllipsis = "…";
constexpr std::string_view kUserRole = "user";
constexpr std::string_view kLineBreaks = "\r\n";

const RegexPattern& placeholder_pattern() {
  static const RegexPattern pattern(PLACEHOLDER_PATTERN);
  return pattern;
}

// The line of a user message that goes on after `shown`: from the first occurrence of `shown`
// to the line's end, without trailing white space. Only a line longer than `shown` can have
// been cut to it.
std::optional<std::string_view> line_holding(std::string_view shown,
                                             std::span<const MessageRecord> messages) {
  for (const MessageRecord& message : messages) {
    if (message.role != kUserRole) continue;
    const std::string_view content = message.content;
    const std::size_t start = content.find(shown);
    if (start == std::string_view::npos) continue;
    const std::string_view line =
        trim_white_space(content.substr(start, content.find_first_of(kLineBreaks, start) - start));
    if (line.size() > shown.size()) return line;
  }
  return std::nullopt;
}

// The first line of the first user message that has one, trimmed as the page trims it.
std::optional<std::string_view> first_user_line(std::span<const MessageRecord> messages) {
  for (const MessageRecord& message : messages) {
    if (message.role != kUserRole) continue;
    const std::string_view text = trim_white_space(message.content);
    const std::string_view line = trim_white_space(text.substr(0, text.find_first_of(kLineBreaks)));
    if (!line.empty()) return line;
  }
  return std::nullopt;
}

}  // namespace

bool is_cut_title(std::string_view title) {
  if (!title.ends_with(kEllipsis) || title.size() == kEllipsis.size()) return false;
  const std::size_t units = utf16_length(title);
  return units == kTitleUnits || units == kTitleUnits - 1;
}

std::string cut_masked_title(std::string_view masked_line) {
  if (utf16_length(masked_line) <= kTitleUnits) return std::string(masked_line);
  // The last character boundary within the kept units.
  std::size_t cut = 0;
  std::size_t units = 0;
  for (std::size_t offset = 0; offset < masked_line.size();) {
    const std::int32_t code_point = next_code_point(masked_line, offset);
    units += code_point >= 0x10000 ? 2 : 1;
    if (units > kTitleKeptUnits) break;
    cut = offset;
  }
  const RegexSubject subject(masked_line);
  for (const RegexMatch& match :
       placeholder_pattern().find_all(subject, RegexScratch::for_this_thread())) {
    if (match.start >= cut) break;
    if (match.end > cut) cut = match.start;
  }
  std::string title(masked_line.substr(0, cut));
  title += kEllipsis;
  return title;
}

MaskOutcome mask_cloud_title(const MaskingContext& context, std::string_view title,
                             std::span<const MessageRecord> messages, MaskSession& session) {
  if (!context.enabled || !is_cut_title(title)) return mask_text(context, title, session);
  const std::string_view shown = title.substr(0, title.size() - kEllipsis.size());
  std::optional<std::string_view> line = line_holding(shown, messages);
  if (!line) line = first_user_line(messages);
  // Nothing to rebuild it from: any of its words may belong to the value cut at its end.
  if (!line) return MaskOutcome{.masked = std::string(kEllipsis), .new_entries = {}, .replaced = 0};
  MaskOutcome outcome = mask_text(context, *line, session);
  outcome.masked = cut_masked_title(outcome.masked);
  return outcome;
}

}  // namespace mirvak
