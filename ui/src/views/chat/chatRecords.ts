import type {
  ConversationSummary,
  DocumentSummary,
  Id,
  MaskEntry,
  MessageRecord,
  Role,
  VaultFileInfo,
} from "../../bridge/types";
import { splitByMapping, type TextSegment } from "../../text/splitByMapping";
import { relativeTimeLabel } from "../../text/relativeTimeLabel";
import { formatCount, lowerTr } from "../../text/turkish";

export interface ChatListItem {
  id: Id;
  title: string;
  locality: string;
  timeLabel: string;
}

export const chatListItems = (list: ConversationSummary[]): ChatListItem[] =>
  list.map((chat) => ({
    id: chat.id,
    title: chat.title,
    locality: chat.locality,
    timeLabel: relativeTimeLabel(chat.updatedAt),
  }));

/** The conversations whose title holds the query, both lowered by Turkish rules. */
export function matchingChats(chats: ChatListItem[], query: string): ChatListItem[] {
  const wanted = lowerTr(query.trim());
  if (wanted.length === 0) return chats;
  return chats.filter((chat) => lowerTr(chat.title).includes(wanted));
}

export interface DocumentAttachment {
  id: Id;
  title: string;
  format: string;
  meta: string;
}

export interface MessageView {
  id: Id;
  role: Role;
  segments: TextSegment[];
  /**
   * Values of a user message that left the device masked (occurrences): the placeholders of the
   * table in its sent form; without a sent form, the values highlighted in its content.
   */
  maskedCount: number;
  /** The stored sent form of a user message. */
  sent: string | null;
  attachment: DocumentAttachment | null;
}

/** The entries whose placeholder left the device with `sent`: none when no sent form is stored. */
export const entriesSentWith = (sent: string | null, entries: MaskEntry[]) =>
  sent === null ? [] : entries.filter((entry) => sent.includes(entry.token));

const occurrences = (text: string, token: string) => text.split(token).length - 1;

/**
 * How many values masking replaced in a sent form: the table's placeholders in it, less those
 * the user wrote as such. Read from what was sent, not by looking for the real values in the
 * content, which may spell a value otherwise than the table ("NEHİR TUNALI" for "Nehir Tunalı").
 */
export function maskedInSent(content: string, sent: string, entries: MaskEntry[]): number {
  return entries.reduce(
    (sum, entry) =>
      sum + Math.max(0, occurrences(sent, entry.token) - occurrences(content, entry.token)),
    0,
  );
}

export function messageViews(
  messages: MessageRecord[],
  entries: MaskEntry[],
  documents: DocumentSummary[],
): MessageView[] {
  return messages.map((message) => {
    if (message.role === "user") {
      const shown =
        message.sentContent === null ? entries : entriesSentWith(message.sentContent, entries);
      const segments = splitByMapping(message.content, shown);
      return {
        id: message.id,
        role: message.role,
        segments,
        maskedCount:
          message.sentContent === null
            ? segments.filter((segment) => segment.type === "entity").length
            : maskedInSent(message.content, message.sentContent, shown),
        sent: message.sentContent,
        attachment: null,
      };
    }
    const document = documents.find((doc) => doc.messageId === message.id);
    return {
      id: message.id,
      role: message.role,
      segments: [{ type: "text", value: message.content, token: "" }],
      maskedCount: 0,
      sent: message.sentContent,
      attachment: document
        ? {
            id: document.id,
            title: document.title,
            format: "UDF · WORD",
            meta: `${formatCount(document.chars)} karakter · gerçek adlarla`,
          }
        : null,
    };
  });
}

/**
 * The names of the conversation's files whose text every chat request of it carries: those whose
 * reading ended with a text, oldest import first, as the core sends them.
 */
export function readyFileNames(files: VaultFileInfo[], conversationId: Id | null): string[] {
  if (conversationId === null) return [];
  return files
    .filter(
      (file) =>
        file.conversationId === conversationId &&
        file.status === "ready" &&
        file.extractedChars !== null,
    )
    .sort((a, b) => {
      const [first, second] = a.createdAt === b.createdAt ? [a.id, b.id] : [a.createdAt, b.createdAt];
      return first < second ? -1 : first > second ? 1 : 0;
    })
    .map((file) => file.name);
}
