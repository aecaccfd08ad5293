// The two events the core emits.
import { listenEvent } from "./ipc";
import type { ChatStreamPayload, Id } from "./types";

/** "chat-stream": the whole reply so far, already unmasked. */
export const onChatStream = (callback: (payload: ChatStreamPayload) => void) =>
  listenEvent<ChatStreamPayload>("chat-stream", callback);

/** "files-changed": a file's background extraction ended (its id is the payload). */
export const onFilesChanged = (callback: (fileId: Id) => void) =>
  listenEvent<Id>("files-changed", callback);
