#pragma once

#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace mirvak {

// The JSON value of a cloud API answer body: null when the body is empty or not exactly one JSON
// document as read_json_document reads it (only blanks, tabs and line breaks may follow it);
// Network "error decoding response body" when its arrays and objects nest deeper than
// kMaxJsonNesting, as no answer of the cloud does: every later walk over the value (writing it
// out for the page included) recurses once per level.
Result<Json> cloud_answer_json(std::string_view body);

}  // namespace mirvak
