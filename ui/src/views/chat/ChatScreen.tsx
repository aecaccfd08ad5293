import type { CloudSummary } from "../../bridge/types";
import { NEW_CONVERSATION_TITLE } from "../../text/titleFromFirstLine";
import { DocumentPane } from "../document/DocumentPane";
import { ChatList } from "./ChatList";
import { ChatView } from "./ChatView";
import { entriesSentWith, readyFileNames } from "./chatRecords";
import { CloudCopyDialog } from "./CloudCopyDialog";
import { SendPreviewDialog } from "./SendPreviewDialog";
import type { ChatScreenState } from "./useChatScreen";
import "./ChatScreen.css";

const WAITING_SUMMARY: CloudSummary = {
  messages: 0,
  skipped: 0,
  mappingEntries: 0,
  files: 0,
  title: "…",
  preview: "",
};

/** The "Sohbet" view: the conversations, the active one and the document opened beside it. */
export function ChatScreen({ screen }: { screen: ChatScreenState }) {
  const { chat, masking, files, documents } = screen;
  const active = chat.list.find((item) => item.id === chat.activeId) ?? null;
  const attachments =
    chat.activeId === null ? [] : files.files.filter((file) => file.conversationId === chat.activeId);
  return (
    <div className="chat-screen">
      <ChatList
        chats={screen.chats}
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
        messages={screen.messages}
        masking={masking.value.enabled}
        onToggleMasking={() => void masking.setEnabled(!masking.value.enabled)}
        onCloudSend={screen.signedIn && active ? () => screen.openCloudCopy(active.id) : undefined}
        onShowPreview={screen.setHistoryId}
        onOpenDoc={screen.onOpenDoc}
        onSend={screen.onSend}
        sending={chat.sending}
        reply={chat.reply?.text ?? null}
        onStopReply={chat.stopReply}
        offlineNote={chat.offlineNote}
        onAttach={() => void screen.onAttach()}
        attachments={attachments}
        draft={screen.draft}
        onDraftChange={screen.setDraft}
      />
      {screen.docPane && documents.open && (
        <div className="chat-document">
          <DocumentPane
            document={documents.open}
            notice={documents.notice}
            draft={documents.draft}
            onDraft={documents.edit}
            onExport={(format) => void documents.exportAs(format)}
            onSave={documents.save}
            onClose={screen.closeDocPane}
          />
        </div>
      )}
    </div>
  );
}

/** The dialogs of the "Sohbet" view (send preview, a sent message's preview, cloud copy). */
export function ChatDialogs({ screen }: { screen: ChatScreenState }) {
  const { pending, cloudCopy, chat, masking, files } = screen;
  const historyMessage = chat.messages.find((message) => message.id === screen.historyId) ?? null;
  const historyView = screen.messages.find((message) => message.id === screen.historyId) ?? null;
  // Every request of a conversation carries the texts of its ready files with the message.
  const fileNames = readyFileNames(files.rows, chat.activeId);
  return (
    <>
      <SendPreviewDialog
        key={pending ? "pending" : "none"}
        open={pending !== null}
        plain={pending?.plain ?? ""}
        masked={pending?.masked ?? ""}
        entries={pending?.entries ?? []}
        onClose={screen.closePreview}
        unmasked={pending?.unmasked ?? false}
        changed={pending?.changed ?? false}
        files={{ names: fileNames, masked: !(pending?.unmasked ?? false) }}
        onConfirm={() => {
          if (pending) void screen.confirmPreview(pending);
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
          files={{ names: fileNames, masked: masking.value.enabled }}
          onClose={() => screen.setHistoryId(null)}
        />
      )}
      {cloudCopy && (
        <CloudCopyDialog
          open
          summary={cloudCopy.summary ?? WAITING_SUMMARY}
          busy={cloudCopy.busy}
          error={cloudCopy.error}
          onClose={screen.closeCloudCopy}
          onConfirm={screen.confirmCloudCopy}
        />
      )}
    </>
  );
}
