import { memo, useEffect, useLayoutEffect, useRef, type KeyboardEvent, type ReactNode } from "react";
import type { Id } from "../../bridge/types";
import type { FileRow } from "../../models/fileRow";
import { AppMark, AppWordmark, Button, LocalityTag } from "../../widgets";
import type { DocumentAttachment, MessageView } from "./chatRecords";
import {
  CloudUploadIcon,
  DocumentIcon,
  PaperclipIcon,
  ShieldTickIcon,
  StopIcon,
} from "../../widgets/icons";
import "./ChatView.css";

export interface ChatViewProps {
  title: string;
  subtitle: string;
  messages: MessageView[];
  masking: boolean;
  onToggleMasking(): void;
  /** Absent while the cloud copy is not offered. */
  onCloudSend?: () => void;
  onShowPreview(messageId: Id): void;
  onOpenDoc(documentId: Id): void;
  /** The composer's text as typed (untrimmed). */
  onSend(text: string): void;
  sending: boolean;
  /** The text of the reply being streamed, or none. */
  reply: string | null;
  onStopReply(): void;
  offlineNote: boolean;
  onAttach(): void;
  attachments: FileRow[];
  locality: string;
  /** The composer's text, held by the screen so a preview given up can put it back. */
  draft: string;
  onDraftChange(text: string): void;
}

/** The active conversation: header, messages, the reply under way and the composer. */
export function ChatView(props: ChatViewProps) {
  return (
    <section className="chat-view" aria-label="Sohbet">
      <ChatHeader
        title={props.title}
        subtitle={props.subtitle}
        locality={props.locality}
        onCloudSend={props.onCloudSend}
      />
      <MessageList
        messages={props.messages}
        reply={props.reply}
        offlineNote={props.offlineNote}
        onShowPreview={props.onShowPreview}
        onOpenDoc={props.onOpenDoc}
        onStopReply={props.onStopReply}
      />
      <Composer {...props} />
    </section>
  );
}

function ChatHeader(props: {
  title: string;
  subtitle: string;
  locality: string;
  onCloudSend?: () => void;
}) {
  const cloud = props.locality === "cloud";
  return (
    <header className="chat-header">
      <div className="chat-header-text">
        <h1 className="chat-title">{props.title}</h1>
        <div className="chat-header-meta">
          <LocalityTag locality={cloud ? "cloud" : "local"}>
            {cloud ? "Bulutta maskeli kopya" : "Yalnızca cihazda"}
          </LocalityTag>
          <span className="chat-subtitle">{props.subtitle}</span>
        </div>
      </div>
      {props.onCloudSend && (
        <Button onClick={props.onCloudSend}>
          <CloudUploadIcon size={14} />
          Buluta gönder
        </Button>
      )}
    </header>
  );
}

interface MessageListProps {
  messages: MessageView[];
  reply: string | null;
  offlineNote: boolean;
  onShowPreview(messageId: Id): void;
  onOpenDoc(documentId: Id): void;
  onStopReply(): void;
}

function MessageList({ messages, reply, offlineNote, ...actions }: MessageListProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const pinned = useRef(true);
  const empty = messages.length === 0;
  // Follows the end while the reader is at it; a reader who scrolled up is left alone.
  useLayoutEffect(() => {
    const box = scroller.current;
    if (box && pinned.current) box.scrollTop = box.scrollHeight;
  }, [messages, reply]);
  useEffect(() => {
    pinned.current = true;
  }, [empty]);
  return (
    <div
      className="message-list"
      ref={scroller}
      onScroll={(event) => {
        const box = event.currentTarget;
        pinned.current = box.scrollHeight - box.scrollTop - box.clientHeight < 48;
      }}
    >
      <div className="message-column">
        {messages.length === 0 ? (
          <div className="chat-empty">
            <p className="chat-empty-title">Bu sohbet boş</p>
            <p>
              Yazdığınız metin cihazınızdaki şifreli kasaya kaydedilir. Göndermeden önce sunucuya
              neyin gideceğini görebilirsiniz.
            </p>
          </div>
        ) : (
          messages.map((message) =>
            message.role === "user" ? (
              <UserMessage key={message.id} message={message} onShowPreview={actions.onShowPreview} />
            ) : (
              <AssistantMessage key={message.id} message={message} onOpenDoc={actions.onOpenDoc} />
            ),
          )
        )}
        {reply !== null && <StreamingReply text={reply} onStop={actions.onStopReply} />}
        {offlineNote && reply === null && (
          <p className="offline-note">
            Mesajınız kasaya kaydedildi. Yapay zekâ yanıtı için Mirvak hesabıyla giriş yapmanız ve
            bağlantının açık olması gerekiyor; sohbetiniz o zamana kadar yalnızca bu cihazda kalır.
          </p>
        )}
      </div>
    </div>
  );
}

// Messages are drawn once: a streamed piece redraws only the reply.
const UserMessage = memo(function UserMessage({
  message,
  onShowPreview,
}: {
  message: MessageView;
  onShowPreview(id: Id): void;
}) {
  let line: string | null = null;
  if (message.maskedCount > 0) line = `${message.maskedCount} kişisel veri maskelenerek gönderildi`;
  else if (message.sent !== null) line = "Maskelemeden gönderildi";
  return (
    <div className="user-message">
      <div className="user-bubble">
        {message.segments.map((segment, at) =>
          segment.type === "entity" ? (
            <span key={at} className="masked-value" title={`Sunucuya ${segment.token} olarak gider`}>
              {segment.value}
            </span>
          ) : (
            segment.value
          ),
        )}
      </div>
      {line && (
        <div className="user-message-line">
          <ShieldTickIcon size={12} />
          <span>{line}</span>
          <button type="button" className="link-button" onClick={() => onShowPreview(message.id)}>
            Ne gönderildi?
          </button>
        </div>
      )}
    </div>
  );
});

function ReplyHead({ children }: { children?: ReactNode }) {
  return (
    <div className="reply-head">
      <AppMark variant="reply" />
      <AppWordmark />
      {children}
    </div>
  );
}

const AssistantMessage = memo(function AssistantMessage({
  message,
  onOpenDoc,
}: {
  message: MessageView;
  onOpenDoc(id: Id): void;
}) {
  return (
    <div className="assistant-message">
      <ReplyHead />
      <div className="assistant-text">{message.segments.map((segment) => segment.value).join("")}</div>
      {message.attachment && <DocumentCard document={message.attachment} onOpen={onOpenDoc} />}
    </div>
  );
});

function DocumentCard({ document, onOpen }: { document: DocumentAttachment; onOpen(id: Id): void }) {
  return (
    <div className="document-card">
      <span className="document-card-page" aria-hidden="true">
        <i />
        <i />
        <i />
      </span>
      <div className="document-card-text">
        <span className="document-card-title">{document.title}</span>
        <span className="document-card-meta">
          <span className="document-card-format">{document.format}</span> · {document.meta}
        </span>
      </div>
      <Button variant="primary" onClick={() => onOpen(document.id)}>
        Aç
      </Button>
    </div>
  );
}

function StreamingReply({ text, onStop }: { text: string; onStop(): void }) {
  return (
    <div className="assistant-message streaming-reply" aria-live="polite">
      <ReplyHead>
        <button type="button" className="stop-button" onClick={onStop}>
          <StopIcon size={10} />
          Durdur
        </button>
      </ReplyHead>
      {text.length === 0 ? (
        <span className="reply-dots" role="status" aria-label="Yanıt hazırlanıyor">
          <i />
          <i />
          <i />
        </span>
      ) : (
        <StreamedText text={text} />
      )}
    </div>
  );
}

/**
 * A reply's text as it grows: one block per line, so a new piece changes (and lays out again)
 * only the last line, not the whole reply.
 */
function StreamedText({ text }: { text: string }) {
  const lines = text.split("\n");
  return (
    <div className="assistant-text streamed-text">
      {lines.map((line, at) => (
        <StreamedLine key={at} text={line} />
      ))}
    </div>
  );
}

const StreamedLine = memo(function StreamedLine({ text }: { text: string }) {
  return <div className="streamed-line">{text}</div>;
});

function Composer(props: ChatViewProps) {
  const { draft, sending, masking } = props;
  const area = useRef<HTMLTextAreaElement>(null);
  const blocked = draft.trim().length === 0 || sending;
  useLayoutEffect(() => {
    const box = area.current;
    if (!box) return;
    box.style.height = "auto";
    box.style.height = `${Math.min(box.scrollHeight, 160)}px`;
  }, [draft]);
  const submit = () => {
    if (blocked) return;
    props.onDraftChange("");
    props.onSend(draft);
    // Sent by the button, which is now disabled: the composer keeps the keyboard, and a preview
    // gives it back there.
    area.current?.focus();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      submit();
    }
  };
  return (
    <div className="composer-holder">
      <div className="composer">
        {props.attachments.length > 0 && (
          <ul className="composer-files" aria-label="Sohbete bağlı belgeler">
            {props.attachments.map((file) => (
              <li
                key={file.id}
                className={`file-chip is-${file.status}`}
                title={file.error ?? `${file.statusLabel} · ${file.extracted}`}
              >
                <DocumentIcon size={13} className="file-chip-icon" />
                <span className="file-chip-name">{file.name}</span>
                {file.status === "queued" && <span className="file-chip-dot" aria-hidden="true" />}
              </li>
            ))}
          </ul>
        )}
        <textarea
          ref={area}
          rows={1}
          aria-label="Mesaj"
          placeholder="Dilekçeye ek olarak bilirkişi raporuna atıf ekle…"
          value={draft}
          onChange={(event) => props.onDraftChange(event.target.value)}
          onKeyDown={onKeyDown}
        />
        <div className="composer-controls">
          <button type="button" className="composer-attach" onClick={props.onAttach}>
            <PaperclipIcon size={14} />
            Dosya ekle
          </button>
          <button
            type="button"
            role="switch"
            aria-checked={masking}
            className={`masking-toggle ${masking ? "is-local" : "is-cloud"}`}
            onClick={props.onToggleMasking}
          >
            <span className="masking-track" aria-hidden="true">
              <span className="masking-knob" />
            </span>
            {masking ? "Maskeleme açık" : "Maskeleme kapalı"}
          </button>
          <span className="composer-space" />
          <Button variant="primary" disabled={blocked} onClick={submit}>
            {sending ? "Gönderiliyor…" : "Gönder"}
          </Button>
        </div>
      </div>
      <p className={`composer-status ${masking ? "is-local" : "is-cloud"}`}>
        <span className="composer-status-dot" aria-hidden="true" />
        {masking
          ? "Bu sohbet cihazınızda saklanıyor. Yapay zekâya yalnızca maskelenmiş metin gönderilir."
          : "Maskeleme kapalı — gerçek adlar ve kimlik bilgileri sunucuya olduğu gibi gider."}
      </p>
    </div>
  );
}
