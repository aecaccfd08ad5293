#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace mirvak {

// The answer stream of the chat endpoint: lines of bytes, of which only those beginning with
// "data:" count, each holding one JSON event {"type", "delta", "error", "data"}.

struct TextDelta {
  std::string text;
  bool operator==(const TextDelta&) const = default;
};
struct ArtifactOpen {
  std::string id;
  std::string title;
  bool operator==(const ArtifactOpen&) const = default;
};
struct ArtifactDelta {
  std::string id;
  std::string delta;
  bool replace = false;
  bool operator==(const ArtifactDelta&) const = default;
};
struct ArtifactClose {
  std::string id;
  bool operator==(const ArtifactClose&) const = default;
};
struct StreamError {
  std::string text;
  bool operator==(const StreamError&) const = default;
};
struct Finish {
  bool operator==(const Finish&) const = default;
};

using ChatStreamEvent =
    std::variant<TextDelta, ArtifactOpen, ArtifactDelta, ArtifactClose, StreamError, Finish>;

// The text of an error event that carries none.
inline constexpr std::string_view kReplyCutText = "yapay zekâ yanıtı yarıda kesildi";

// The longest line the reader takes, its line feed not counted; a longer one ends the reply.
inline constexpr std::size_t kMaxStreamLineBytes = 4 * 1024 * 1024;
// The Network text of a line beyond that bound.
inline constexpr std::string_view kLineTooLongText = "yanıt akışında satır çok uzun";

// The event of one line, or none: a line that is not a "data:" line, holds no valid event, or
// an event of a type without a meaning here. Never fails.
// REQUIRES: `line` carries no line feed.
std::vector<ChatStreamEvent> events_of_line(std::string_view line);

// What one chunk of the stream gave.
struct ChatStreamRead {
  std::vector<ChatStreamEvent> events;  // of the lines the chunk completed, in line order
  // Network kLineTooLongText when a line beyond the bound follows `events`: the reply ends
  // there, after the events before that line.
  std::optional<AppError> failure;
};

// Reads the stream chunk by chunk, wherever the chunks split it. Belongs to one reply.
class ChatStreamReader {
 public:
  explicit ChatStreamReader(std::size_t max_line_bytes = kMaxStreamLineBytes)
      : max_line_bytes_(max_line_bytes) {}

  // Appends `chunk` and answers the events of the lines it completed, in line order, up to and
  // including a Finish or StreamError event, which ends the reply: the bytes after it wait for
  // the next call as if the chunk had ended there. As soon as a line, finished or not, is longer
  // than `max_line_bytes`, the failure follows the events of the lines before it (then comes
  // alone on every later call), so the events and the failure are the same wherever the chunks
  // split the stream. Bytes after the last line feed wait for the next chunk; those left when
  // the stream ends are never read.
  ChatStreamRead feed(std::string_view chunk);

 private:
  std::size_t max_line_bytes_;
  std::string buffer_;
  std::size_t searched_ = 0;  // bytes of buffer_ known to hold no line feed
};

}  // namespace mirvak
