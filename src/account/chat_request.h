#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "account/chat_records.h"
#include "base/result.h"

namespace mirvak {

// The records of the chat endpoints.

// The body of a chat request, compact: {"history", "message", "files"}, "files" left out when
// there are none.
std::string chat_request_json(std::span<const ChatHistoryItem> history, std::string_view message,
                              std::span<const ChatFileText> files);

// The "message" text of the chat endpoint's error body {"message": text or null}: an empty
// optional when it holds none; Other with the reader's text when the body is no such object.
Result<std::optional<std::string>> chat_error_message(std::string_view body);

// The "available" of the availability answer {"available": boolean}; Other with the reader's
// text when the body is no such object.
Result<bool> chat_available(std::string_view body);

}  // namespace mirvak
