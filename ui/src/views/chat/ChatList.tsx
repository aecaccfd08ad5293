import { useRef, useState, type KeyboardEvent } from "react";
import type { Id } from "../../bridge/types";
import { LocalityTag } from "../../widgets";
import { upperTr } from "../../text/turkish";
import { matchingChats, type ChatListItem } from "./chatRecords";
import { ConfirmDeleteDialog } from "../ConfirmDeleteDialog";
import { MoreIcon, PencilIcon, PlusIcon, SearchIcon, TrashIcon } from "../../widgets/icons";
import "./ChatList.css";

export interface ChatListProps {
  chats: ChatListItem[];
  activeId: Id | null;
  onSelect(id: Id): void;
  onNewChat(): void;
  onRename(id: Id, title: string): void;
  onDelete(id: Id): void;
}

/** The conversation column: new conversation, search, the local and the cloud group. */
export function ChatList({ chats, activeId, onSelect, onNewChat, onRename, onDelete }: ChatListProps) {
  const [query, setQuery] = useState("");
  const [menuFor, setMenuFor] = useState<Id | null>(null);
  const [editing, setEditing] = useState<Id | null>(null);
  const [deleting, setDeleting] = useState<ChatListItem | null>(null);

  const listed = matchingChats(chats, query);
  const local = listed.filter((chat) => chat.locality === "local");
  const cloud = listed.filter((chat) => chat.locality !== "local");
  const searching = query.trim().length > 0;

  const row = (chat: ChatListItem) => (
    <ChatListRow
      key={chat.id}
      chat={chat}
      active={chat.id === activeId}
      menuOpen={menuFor === chat.id}
      editing={editing === chat.id}
      onSelect={() => onSelect(chat.id)}
      onMenu={() => setMenuFor(menuFor === chat.id ? null : chat.id)}
      onStartRename={() => {
        setMenuFor(null);
        setEditing(chat.id);
      }}
      onEndRename={(title) => {
        setEditing(null);
        if (title !== null && title.length > 0 && title !== chat.title) onRename(chat.id, title);
      }}
      onAskDelete={() => {
        setMenuFor(null);
        setDeleting(chat);
      }}
    />
  );

  return (
    <aside className="chat-list" aria-label="Sohbetler">
      <div className="chat-list-top">
        <button type="button" className="chat-new" onClick={onNewChat}>
          <PlusIcon size={15} />
          Yeni yerel sohbet
        </button>
        <label className="chat-search">
          <SearchIcon size={14} />
          <input
            type="search"
            placeholder="Sohbetlerde ara"
            aria-label="Sohbetlerde ara"
            value={query}
            onChange={(event) => setQuery(event.target.value)}
          />
        </label>
      </div>
      <div className="chat-list-groups">
        <ChatGroupHeader tone="local" label="Cihazda" count={local.length} />
        {local.length > 0 ? (
          <ul className="chat-rows">{local.map(row)}</ul>
        ) : (
          <p className="chat-list-empty">
            {searching
              ? "Eşleşen sohbet yok."
              : "Henüz sohbet yok. “Yeni yerel sohbet” ile başlayın."}
          </p>
        )}
        {cloud.length > 0 && (
          <>
            <ChatGroupHeader tone="cloud" label="Buluttan" count={cloud.length} />
            <ul className="chat-rows">{cloud.map(row)}</ul>
          </>
        )}
      </div>
      {menuFor !== null && (
        <button
          type="button"
          className="chat-menu-closer"
          aria-label="Menüyü kapat"
          onClick={() => setMenuFor(null)}
        />
      )}
      <ConfirmDeleteDialog
        open={deleting !== null}
        heading="Sohbet silinsin mi?"
        text={`“${deleting?.title ?? ""}” sohbeti, mesajları ve eşleme tablosu kasadan kalıcı olarak silinir. Bu işlem geri alınamaz.`}
        onCancel={() => setDeleting(null)}
        onConfirm={() => {
          const chat = deleting;
          setDeleting(null);
          if (chat) onDelete(chat.id);
        }}
      />
    </aside>
  );
}

function ChatGroupHeader({ tone, label, count }: { tone: string; label: string; count: number }) {
  return (
    <div className={`chat-group-header is-${tone}`}>
      <span className="chat-group-dot" aria-hidden="true" />
      <span className="chat-group-label">{upperTr(label)}</span>
      <span className="chat-group-count">{count}</span>
    </div>
  );
}

interface ChatListRowProps {
  chat: ChatListItem;
  active: boolean;
  menuOpen: boolean;
  editing: boolean;
  onSelect(): void;
  onMenu(): void;
  onStartRename(): void;
  /** The trimmed text, or none when the edit was given up. */
  onEndRename(title: string | null): void;
  onAskDelete(): void;
}

function ChatListRow(props: ChatListRowProps) {
  const { chat, active, menuOpen, editing } = props;
  const more = useRef<HTMLButtonElement>(null);
  const classes = `chat-row${active ? " is-active" : ""}${menuOpen ? " menu-open" : ""}`;
  if (editing) {
    return (
      <li className={classes}>
        <RenameField title={chat.title} onEnd={props.onEndRename} />
      </li>
    );
  }
  return (
    <li className={classes}>
      <button
        type="button"
        className="chat-row-main"
        aria-current={active ? "true" : undefined}
        onClick={props.onSelect}
      >
        <span className="chat-row-title">{chat.title}</span>
        <span className="chat-row-meta">
          <LocalityTag locality={chat.locality}>
            {chat.locality === "local" ? "Cihazda" : "Buluttan"}
          </LocalityTag>
          <span className="chat-row-time">{chat.timeLabel}</span>
        </span>
      </button>
      <button
        ref={more}
        type="button"
        className="chat-row-more"
        aria-label={`${chat.title} için işlemler`}
        aria-expanded={menuOpen}
        onClick={props.onMenu}
      >
        <MoreIcon size={15} />
      </button>
      {menuOpen && (
        <div className="chat-row-menu" role="menu">
          <button type="button" role="menuitem" onClick={props.onStartRename}>
            <PencilIcon size={14} />
            Yeniden adlandır
          </button>
          <button
            type="button"
            role="menuitem"
            className="is-danger"
            onClick={() => {
              // The menu goes: its button is where focus comes back to from the dialog.
              more.current?.focus();
              props.onAskDelete();
            }}
          >
            <TrashIcon size={14} />
            Sil
          </button>
        </div>
      )}
    </li>
  );
}

function RenameField({ title, onEnd }: { title: string; onEnd(title: string | null): void }) {
  const [text, setText] = useState(title);
  const [ended, setEnded] = useState(false);
  const end = (result: string | null) => {
    if (ended) return;
    setEnded(true);
    onEnd(result);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      end(text.trim());
    } else if (event.key === "Escape") {
      // The window's dialogs also close on Escape: this one is the field's own.
      event.stopPropagation();
      end(null);
    }
  };
  return (
    <div className="chat-rename">
      <input
        aria-label="Sohbet adı"
        maxLength={120}
        value={text}
        autoFocus
        onFocus={(event) => event.target.select()}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={onKeyDown}
        onBlur={() => end(text.trim())}
      />
      <p className="chat-rename-hint">Enter kaydeder · Esc vazgeçer</p>
    </div>
  );
}
