#pragma once

#include <cstddef>
#include <string_view>

#include "base/client_error_text.h"
#include "base/json.h"
#include "base/result.h"

namespace mirvak {

// The most JSON values an answer of the cloud may hold, object keys counted. A page of court
// decisions, a decision's full text, a month of calendar events or a profile holds a few
// thousand at most; an answer of a million numbers costs some tens of megabytes once parsed,
// here and again in the page. Checked before the answer is parsed.
inline constexpr std::size_t kMaxCloudAnswerValues = 1'000'000;

// Network kAnswerTooLargeText when `body` holds more than kMaxCloudAnswerValues JSON values
// (json_values_within; `body` need not be JSON).
Result<void> check_cloud_answer_size(std::string_view body);

// The JSON value of a cloud API answer body: null when the body is empty or not exactly one JSON
// document as read_json_document reads it (only blanks, tabs and line breaks may follow it);
// Network "error decoding response body" when its arrays and objects nest deeper than
// kMaxJsonNesting, as no answer of the cloud does: every later walk over the value (writing it
// out for the page included) recurses once per level; Network kAnswerTooLargeText when it holds
// too many values (check_cloud_answer_size).
Result<Json> cloud_answer_json(std::string_view body);

}  // namespace mirvak
