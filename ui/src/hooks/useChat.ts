import { useCallback, useEffect, useRef, useState } from "react";
import * as core from "../bridge/commands";
import { onChatStream } from "../bridge/events";
import { errorKind } from "../bridge/ipc";
import type {
  ConversationSummary,
  Id,
  MaskEntry,
  MaskResult,
  MessageRecord,
} from "../bridge/types";
import { errorText } from "../text/errorText";
import { titleFromFirstLine } from "../text/titleFromFirstLine";
import { useLatest } from "./useLatest";
import { useListLoader } from "./useListLoader";

export interface StreamedReply {
  conversationId: Id;
  text: string;
}

export interface ChatOptions {
  /** The vault is open. */
  enabled: boolean;
  /** Signed in and the cloud chat is available. */
  canReply: boolean;
}

export interface ChatHook {
  list: ConversationSummary[];
  activeId: Id | null;
  messages: MessageRecord[];
  entries: MaskEntry[];
  error: string | null;
  sending: boolean;
  /** The reply being streamed for the active conversation, or none. */
  reply: StreamedReply | null;
  /** Signed out or the cloud chat is not open yet: the message was kept without a reply. */
  offlineNote: boolean;
  select(id: Id | null): void;
  startNew(): void;
  /** `onUnsent` gets the text back when the send failed before the message was stored. */
  send(
    text: string,
    masked: boolean,
    onUnsent?: (text: string) => void,
  ): Promise<MaskResult | null>;
  stopReply(): void;
  preview(text: string): Promise<MaskResult | null>;
  rename(id: Id, title: string): Promise<void>;
  remove(id: Id): Promise<void>;
  reloadList(): Promise<void>;
}

/** The conversations, the active one's messages and placeholder table, sending and replies. */
export function useChat({ enabled, canReply }: ChatOptions): ChatHook {
  const [activeId, setActiveIdState] = useState<Id | null>(null);
  const [messages, setMessages] = useState<MessageRecord[]>([]);
  const [entries, setEntries] = useState<MaskEntry[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const [reply, setReply] = useState<StreamedReply | null>(null);
  const [offline, setOffline] = useState(false);

  const activeRef = useRef<Id | null>(null);
  const streamingId = useRef<Id | null>(null);
  // The newest streamed text not drawn yet, and the frame that will draw it.
  const unshown = useRef<StreamedReply | null>(null);
  const frame = useRef<number | null>(null);
  const dropUnshown = useCallback(() => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
    unshown.current = null;
  }, []);
  const canReplyRef = useLatest(canReply);

  const setActive = useCallback((id: Id | null) => {
    activeRef.current = id;
    setActiveIdState(id);
  }, []);

  // Only the first load of an opened vault picks the newest conversation: a later reload
  // (after a reply, say) keeps a new conversation the user started meanwhile.
  const {
    list,
    setList,
    reload: reloadList,
  } = useListLoader<ConversationSummary>({
    enabled,
    read: core.conversationList,
    onError: setError,
    onLoaded: (answer, first) => {
      setError(null);
      if (first && activeRef.current === null) setActive(answer[0]?.id ?? null);
    },
  });

  // Each event holds the whole reply so far: only the newest of a frame is drawn.
  useEffect(() => {
    if (!enabled) return;
    const stop = onChatStream((payload) => {
      if (payload.conversationId !== streamingId.current) return;
      unshown.current = { conversationId: payload.conversationId, text: payload.text };
      frame.current ??= requestAnimationFrame(() => {
        frame.current = null;
        const next = unshown.current;
        unshown.current = null;
        if (next !== null) setReply(next);
      });
    });
    return () => {
      stop();
      dropUnshown();
    };
  }, [enabled, dropUnshown]);

  useEffect(() => {
    if (!enabled || activeId === null) return;
    let current = true;
    Promise.all([core.messageList(activeId), core.mappingTable(activeId)]).then(
      ([loadedMessages, loadedEntries]) => {
        if (!current) return;
        setMessages(loadedMessages);
        setEntries(loadedEntries);
      },
      (failure: unknown) => {
        if (current) setError(errorText(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [enabled, activeId]);

  const select = useCallback((id: Id | null) => setActive(id), [setActive]);
  const startNew = useCallback(() => {
    setActive(null);
    setMessages([]);
  }, [setActive]);

  const send = useCallback(
    async (
      text: string,
      masked: boolean,
      onUnsent?: (text: string) => void,
    ): Promise<MaskResult | null> => {
      const typed = text.trim();
      if (typed.length === 0) return null;
      setSending(true);
      setError(null);
      let kept = false;
      try {
        const id = activeRef.current ?? (await core.conversationCreate(titleFromFirstLine(typed)));
        let result: MaskResult;
        if (masked) {
          result = await core.maskingCommit({ conversationId: id, text: typed });
        } else {
          await core.messageAppend(id, "user", typed, typed);
          result = { masked: typed, replaced: 0, entries: [] };
        }
        kept = true;
        setActive(id);
        const stored = await core.messageList(id);
        if (activeRef.current === id) {
          setMessages(stored);
          if (masked) setEntries(result.entries);
        }
        await reloadList();

        if (!canReplyRef.current) {
          setOffline(true);
          return result;
        }
        setOffline(false);
        streamingId.current = id;
        setReply({ conversationId: id, text: "" });
        let replyFailure: unknown = null;
        try {
          await core.chatReply(id);
        } catch (failure) {
          // A cancelled reply is no error.
          const kind = errorKind(failure);
          if (kind === "chatUnavailable") setOffline(true);
          else if (kind !== "cancelled") replyFailure = failure;
        }
        streamingId.current = null;
        dropUnshown();
        setReply(null);
        const answered = await core.messageList(id);
        if (activeRef.current === id) setMessages(answered);
        await reloadList();
        if (replyFailure !== null) throw replyFailure;
        return result;
      } catch (failure) {
        setError(errorText(failure));
        if (!kept) onUnsent?.(text);
        return null;
      } finally {
        setSending(false);
      }
    },
    [canReplyRef, dropUnshown, reloadList, setActive],
  );

  const stopReply = useCallback(() => {
    core.chatCancel().catch(() => undefined);
  }, []);

  const preview = useCallback(async (text: string) => {
    const typed = text.trim();
    if (typed.length === 0) return null;
    try {
      return await core.maskingPreview({ conversationId: activeRef.current, text: typed });
    } catch (failure) {
      setError(errorText(failure));
      return null;
    }
  }, []);

  const rename = useCallback(
    async (id: Id, title: string) => {
      try {
        await core.conversationRename(id, title);
        await reloadList();
      } catch (failure) {
        setError(errorText(failure));
      }
    },
    [reloadList],
  );

  const remove = useCallback(
    async (id: Id) => {
      try {
        await core.conversationDelete(id);
        if (activeRef.current === id) {
          setActive(null);
          setMessages([]);
          setEntries([]);
        }
        setList(await core.conversationList());
      } catch (failure) {
        setError(errorText(failure));
      }
    },
    [setActive, setList],
  );

  const hasActive = activeId !== null;
  return {
    list,
    activeId,
    messages: hasActive ? messages : [],
    entries: hasActive ? entries : [],
    error,
    sending,
    reply: reply !== null && reply.conversationId === activeId ? reply : null,
    offlineNote: offline && hasActive,
    select,
    startNew,
    send,
    stopReply,
    preview,
    rename,
    remove,
    reloadList,
  };
}
