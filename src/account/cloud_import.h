#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "account/chat_records.h"
#include "base/json.h"

namespace mirvak {

// The upload of a masked conversation copy to the cloud.

inline constexpr std::string_view kCloudImportPath = "/api/DesktopChat/import";

// The answer bound of the upload: the answer names the copy's thread.
inline constexpr std::size_t kMaxCloudImportAnswerBytes = 1024 * 1024;

// {"title", "messages": [{"role", "content"}...]}: the masked title and the sent forms in order.
Json cloud_import_body(std::string_view title, std::span<const ChatHistoryItem> messages);

// The cloud's "threadId" of the uploaded copy when the answer holds it as a text, else "".
std::string cloud_import_thread_id(const Json& answer);

}  // namespace mirvak
