import * as core from "../../bridge/commands";
import type { Id, VaultFileInfo } from "../../bridge/types";
import type { FileRow } from "../../models/fileRow";

/** Whether "Bu dosyalarla sohbet et" is offered: some read file belongs to no conversation. */
export const offersChatWithFiles = (files: FileRow[]) =>
  files.some(
    (file) => file.conversationId === null && file.status !== "queued" && file.status !== "failed",
  );

/** The files a new conversation takes: those of no conversation whose text is ready. */
export const filesForNewChat = (rows: VaultFileInfo[]) =>
  rows.filter((file) => file.conversationId === null && file.status === "ready");

/** The new conversation's title: the one file's name as it is, else the number of files. */
export const chatWithFilesTitle = (taken: VaultFileInfo[]) =>
  taken.length === 1 ? taken[0].name : `${taken.length} belge üzerine sohbet`;

export interface ChatWithFilesDeps {
  /** The files hook's attach: every file at once, its failure kept, the list read again. */
  attach(ids: Id[], conversationId: Id): Promise<void>;
  /** Makes the conversation the active one. */
  select(id: Id): void;
  reloadList(): Promise<void>;
}

/**
 * Starts a conversation about the unattached ready files and attaches them to it. The new
 * conversation's id, or none when there was nothing to take or it could not be created (the
 * view then stays as it is).
 */
export async function startChatWithFiles(
  rows: VaultFileInfo[],
  deps: ChatWithFilesDeps,
): Promise<Id | null> {
  const taken = filesForNewChat(rows);
  if (taken.length === 0) return null;
  let conversationId: Id;
  try {
    conversationId = await core.conversationCreate(chatWithFilesTitle(taken));
  } catch {
    return null;
  }
  await deps.attach(
    taken.map((file) => file.id),
    conversationId,
  );
  deps.select(conversationId);
  await deps.reloadList();
  return conversationId;
}
