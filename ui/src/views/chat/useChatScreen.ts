import { useCallback, useMemo, useRef, useState } from "react";
import * as core from "../../bridge/commands";
import type { CloudSummary, Id, MaskEntry } from "../../bridge/types";
import type { ChatHook, DocumentsHook, FilesHook, MaskingSettingsHook } from "../../hooks";
import { useLatest } from "../../hooks/useLatest";
import { errorText } from "../../text/errorText";
import { chatListItems, messageViews, type ChatListItem, type MessageView } from "./chatRecords";

export interface ChatScreenDeps {
  /** The vault is open. */
  ready: boolean;
  signedIn: boolean;
  chat: ChatHook;
  masking: MaskingSettingsHook;
  files: FilesHook;
  documents: DocumentsHook;
}

export interface PendingPreview {
  plain: string;
  /** What the cloud gets: the masked text, or the trimmed text as written when `unmasked`. */
  masked: string;
  entries: MaskEntry[];
  /** Made with masking off: the text goes as written. */
  unmasked: boolean;
  /** Made again at a confirmation that found the masking changed. */
  changed: boolean;
}

export interface CloudCopy {
  conversationId: Id;
  summary: CloudSummary | null;
  busy: boolean;
  error: string | null;
}

/** What the "Sohbet" view and its dialogs show, and what they do. */
export interface ChatScreenState extends ChatScreenDeps {
  chats: ChatListItem[];
  messages: MessageView[];
  draft: string;
  setDraft(text: string): void;
  /** The send preview waiting for a confirmation. */
  pending: PendingPreview | null;
  onSend(text: string): void;
  confirmPreview(shown: PendingPreview): Promise<void>;
  /** Gives the preview up: its text goes back into the composer. */
  closePreview(): void;
  /** The sent message whose preview is shown again. */
  historyId: Id | null;
  setHistoryId(id: Id | null): void;
  cloudCopy: CloudCopy | null;
  openCloudCopy(conversationId: Id): void;
  confirmCloudCopy(): void;
  closeCloudCopy(): void;
  /** The document beside the conversation is shown. */
  docPane: boolean;
  onOpenDoc(id: Id): void;
  closeDocPane(): void;
  onAttach(): Promise<void>;
}

const ATTACH_TITLE = "Belgeler üzerine sohbet";

/**
 * The state of the "Sohbet" view and its dialogs. Held above the shell, so the text being typed
 * outlives a switch of views, and a send preview or cloud copy that was open when the vault
 * locked is open again after it opens.
 */
export function useChatScreen(deps: ChatScreenDeps): ChatScreenState {
  const { ready, chat, masking, files, documents } = deps;
  const [draft, setDraft] = useState("");
  const [pending, setPending] = useState<PendingPreview | null>(null);
  const [historyId, setHistoryId] = useState<Id | null>(null);
  const [cloudCopy, setCloudCopy] = useState<CloudCopy | null>(null);
  const [docPane, setDocPane] = useState(false);
  const cloudCopyNow = useLatest(cloudCopy);

  // What is being typed and the history dialog do not outlive a lock.
  const [wasReady, setWasReady] = useState(ready);
  if (wasReady !== ready) {
    setWasReady(ready);
    if (!ready) {
      setDraft("");
      setHistoryId(null);
    }
  }

  const messages = useMemo(
    () => messageViews(chat.messages, chat.entries, documents.list),
    [chat.messages, chat.entries, documents.list],
  );
  const chats = useMemo(() => chatListItems(chat.list), [chat.list]);

  // A preview given up or refused, or a send that stored nothing, puts the text back.
  const giveBack = useCallback((text: string) => {
    setDraft((typed) => (typed.length === 0 ? text : `${text}\n${typed}`));
  }, []);

  const { value: maskingValue } = masking;
  const { send, preview } = chat;
  const onSend = useCallback(
    (text: string) => {
      if (maskingValue.enabled && maskingValue.askBeforeSend) {
        void preview(text).then((answer) => {
          if (answer === null) giveBack(text);
          else
            setPending({
              plain: text,
              masked: answer.masked,
              entries: answer.entries,
              unmasked: false,
              changed: false,
            });
        });
      } else {
        void send(text, maskingValue.enabled, giveBack);
      }
    },
    [maskingValue, preview, send, giveBack],
  );

  // "Onayla ve gönder" sends only what the dialog shows: the text is previewed again with the
  // masking as it is now, and when that differs (the switch, a rule or the dictionary changed
  // meanwhile) nothing is sent and the new preview is shown instead.
  const maskingOn = useLatest(maskingValue.enabled);
  const pendingNow = useLatest(pending);
  const confirming = useRef(false);
  const confirmPreview = async (shown: PendingPreview) => {
    if (confirming.current) return;
    confirming.current = true;
    try {
      const unmasked = !maskingOn.current;
      const now = unmasked
        ? { masked: shown.plain.trim(), entries: [] }
        : await preview(shown.plain);
      if (pendingNow.current !== shown) return; // given up meanwhile
      if (now === null) {
        setPending(null);
        giveBack(shown.plain);
      } else if (now.masked !== shown.masked || unmasked !== shown.unmasked) {
        setPending({ ...shown, masked: now.masked, entries: now.entries, unmasked, changed: true });
      } else {
        setPending(null);
        void send(shown.plain, !unmasked, giveBack);
      }
    } finally {
      confirming.current = false;
    }
  };

  const closePreview = () => {
    if (pending) giveBack(pending.plain);
    setPending(null);
  };

  const { select: selectDocument } = documents;
  const onOpenDoc = useCallback(
    (id: Id) => {
      setDocPane(true);
      void selectDocument(id);
    },
    [selectDocument],
  );

  const onAttach = async () => {
    const made = chat.activeId === null;
    let id = chat.activeId;
    if (id === null) {
      try {
        id = await core.conversationCreate(ATTACH_TITLE);
      } catch {
        return;
      }
      chat.select(id);
      await chat.reloadList();
    }
    await files.add(id);
    // A conversation made for files that never came (the dialog cancelled, every file refused)
    // is not left behind empty.
    if (made && (await core.filesList(id).catch(() => null))?.length === 0) await chat.remove(id);
  };

  const openCloudCopy = (conversationId: Id) => {
    setCloudCopy({ conversationId, summary: null, busy: true, error: null });
    core.cloudSummary(conversationId).then(
      (summary) =>
        setCloudCopy((now) => (now?.conversationId === conversationId ? { ...now, summary, busy: false } : now)),
      (failure: unknown) =>
        setCloudCopy((now) =>
          now?.conversationId === conversationId
            ? { ...now, busy: false, error: errorText(failure) }
            : now,
        ),
    );
  };

  const confirmCloudCopy = () => {
    const shown = cloudCopyNow.current;
    if (!shown) return;
    setCloudCopy({ ...shown, busy: true, error: null });
    // A send under way still completes when the dialog is closed meanwhile.
    core.cloudSend(shown.conversationId).then(
      () => {
        if (cloudCopyNow.current?.conversationId === shown.conversationId) setCloudCopy(null);
        void chat.reloadList();
      },
      (failure: unknown) =>
        setCloudCopy((now) =>
          now?.conversationId === shown.conversationId
            ? { ...now, busy: false, error: errorText(failure) }
            : now,
        ),
    );
  };

  return {
    ...deps,
    chats,
    messages,
    draft,
    setDraft,
    pending,
    onSend,
    confirmPreview,
    closePreview,
    historyId,
    setHistoryId,
    cloudCopy,
    openCloudCopy,
    confirmCloudCopy,
    closeCloudCopy: () => setCloudCopy(null),
    docPane,
    onOpenDoc,
    closeDocPane: () => setDocPane(false),
    onAttach,
  };
}
