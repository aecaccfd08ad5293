import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import * as core from "../../bridge/commands";
import type { CloudSummary, Id, MaskEntry } from "../../bridge/types";
import type { ChatHook, DocumentsHook, FilesHook, MaskingSettingsHook } from "../../hooks";
import { useLatest } from "../../hooks/useLatest";
import { errorText } from "../../text/errorText";
import { NEW_CONVERSATION_TITLE } from "../../text/titleFromFirstLine";
import { DocumentPane } from "../document/DocumentPane";
import { ChatList } from "./ChatList";
import { ChatView } from "./ChatView";
import { chatListItems, entriesSentWith, messageViews } from "./chatRecords";
import { CloudCopyDialog } from "./CloudCopyDialog";
import { SendPreviewDialog } from "./SendPreviewDialog";
import "./chat.css";

export interface ChatScreenDeps {
  /** The vault is open. */
  ready: boolean;
  signedIn: boolean;
  chat: ChatHook;
  masking: MaskingSettingsHook;
  files: FilesHook;
  documents: DocumentsHook;
}

interface PendingPreview {
  plain: string;
  /** What the cloud gets: the masked text, or the trimmed text as written when `unmasked`. */
  masked: string;
  entries: MaskEntry[];
  /** Made with masking off: the text goes as written. */
  unmasked: boolean;
  /** Made again at a confirmation that found the masking changed. */
  changed: boolean;
}

interface CloudCopy {
  conversationId: Id;
  summary: CloudSummary | null;
  busy: boolean;
  error: string | null;
}

const WAITING_SUMMARY: CloudSummary = {
  messages: 0,
  skipped: 0,
  mappingEntries: 0,
  files: 0,
  title: "…",
  preview: "",
};

const ATTACH_TITLE = "Belgeler üzerine sohbet";

/**
 * The "Sohbet" view and its dialogs. Held above the shell, so a send preview or cloud copy that
 * was open when the vault locked is open again after it opens.
 */
export function useChatScreen({ ready, signedIn, chat, masking, files, documents }: ChatScreenDeps) {
  const [draft, setDraft] = useState("");
  const [pending, setPending] = useState<PendingPreview | null>(null);
  const [historyId, setHistoryId] = useState<Id | null>(null);
  const [cloudCopy, setCloudCopy] = useState<CloudCopy | null>(null);
  const [docPane, setDocPane] = useState(false);
  const cloudCopyRef = useRef<CloudCopy | null>(null);
  cloudCopyRef.current = cloudCopy;

  // What is being typed and the history dialog do not outlive a lock.
  useEffect(() => {
    if (ready) return;
    setDraft("");
    setHistoryId(null);
  }, [ready]);

  const active = chat.list.find((item) => item.id === chat.activeId) ?? null;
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
    const shown = cloudCopyRef.current;
    if (!shown) return;
    setCloudCopy({ ...shown, busy: true, error: null });
    // A send under way still completes when the dialog is closed meanwhile.
    core.cloudSend(shown.conversationId).then(
      () => {
        if (cloudCopyRef.current?.conversationId === shown.conversationId) setCloudCopy(null);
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

  const historyMessage = chat.messages.find((message) => message.id === historyId) ?? null;
  const historyView = messages.find((message) => message.id === historyId) ?? null;
  const attachments =
    chat.activeId === null ? [] : files.files.filter((file) => file.conversationId === chat.activeId);

  const view = (
    <div className="chat-screen">
      <ChatList
        chats={chats}
        activeId={chat.activeId}
        onSelect={chat.select}
        onNewChat={chat.startNew}
        onRename={(id, title) => void chat.rename(id, title)}
        onDelete={(id) => void chat.remove(id)}
      />
      <ChatView
        title={active?.title ?? NEW_CONVERSATION_TITLE}
        subtitle={
          active
            ? `${chat.messages.length} mesaj · cihazınızda`
            : "Henüz kaydedilmedi · ilk mesajla oluşur"
        }
        locality={active?.locality ?? "local"}
        messages={messages}
        masking={maskingValue.enabled}
        onToggleMasking={() => void masking.setEnabled(!maskingValue.enabled)}
        onCloudSend={signedIn && active ? () => openCloudCopy(active.id) : undefined}
        onShowPreview={setHistoryId}
        onOpenDoc={onOpenDoc}
        onSend={onSend}
        sending={chat.sending}
        reply={chat.reply?.text ?? null}
        onStopReply={chat.stopReply}
        offlineNote={chat.offlineNote}
        onAttach={() => void onAttach()}
        attachments={attachments}
        draft={draft}
        onDraftChange={setDraft}
      />
      {docPane && documents.open && (
        <div className="chat-document">
          <DocumentPane
            document={documents.open}
            notice={documents.notice}
            onExport={(format) => void documents.exportAs(format)}
            onSave={documents.save}
            onClose={() => setDocPane(false)}
          />
        </div>
      )}
    </div>
  );

  const dialogs = (
    <>
      <SendPreviewDialog
        key={pending ? "pending" : "none"}
        open={pending !== null}
        plain={pending?.plain ?? ""}
        masked={pending?.masked ?? ""}
        entries={pending?.entries ?? []}
        onClose={() => {
          if (pending) giveBack(pending.plain);
          setPending(null);
        }}
        unmasked={pending?.unmasked ?? false}
        changed={pending?.changed ?? false}
        onConfirm={() => {
          if (pending) void confirmPreview(pending);
        }}
        onDontAskChange={(checked) => void masking.setAskBeforeSend(!checked)}
      />
      {historyMessage && (
        <SendPreviewDialog
          open
          history
          plain={historyMessage.content}
          masked={historyMessage.sentContent}
          entries={entriesSentWith(historyMessage.sentContent, chat.entries)}
          unmasked={historyView !== null && historyView.maskedCount === 0 && historyView.sent !== null}
          onClose={() => setHistoryId(null)}
        />
      )}
      {cloudCopy && (
        <CloudCopyDialog
          open
          summary={cloudCopy.summary ?? WAITING_SUMMARY}
          busy={cloudCopy.busy}
          error={cloudCopy.error}
          onClose={() => setCloudCopy(null)}
          onConfirm={confirmCloudCopy}
        />
      )}
    </>
  );

  return { view, dialogs };
}
