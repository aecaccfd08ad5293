import { useCallback, useState } from "react";
import * as core from "../bridge/commands";
import type { DocumentRecord, DocumentSummary, ExportFormat, Id } from "../bridge/types";
import { errorText } from "../text/errorText";
import { useLatest } from "./useLatest";
import { useListLoader } from "./useListLoader";

export interface DocumentsOptions {
  enabled: boolean;
  /** Changes when the list may have changed: the number of messages of the active conversation. */
  reloadKey: number;
}

/** An edit in progress, bound to the document it was begun on. */
export interface DocumentDraft {
  id: Id;
  title: string;
  content: string;
  /** The title and text as stored when the edit began. */
  from: { title: string; content: string };
}

/** The draft differs from what was stored when it began. */
export function draftChanged(draft: DocumentDraft): boolean {
  return draft.title !== draft.from.title || draft.content !== draft.from.content;
}

/** What becomes of the draft once `title` and `content` are saved into `id`: it goes, unless it was changed again meanwhile. */
export function draftAfterSave(id: Id, title: string, content: string) {
  return (now: DocumentDraft | null): DocumentDraft | null =>
    now && now.id === id && now.title === title && now.content === content ? null : now;
}

export interface DocumentsHook {
  list: DocumentSummary[];
  open: DocumentRecord | null;
  /**
   * The edit in progress, held here so that it outlives the pane that shows it (a switch of
   * views, a lock); none while nothing is being edited.
   */
  draft: DocumentDraft | null;
  edit(draft: DocumentDraft | null): void;
  notice: string | null;
  /** The list has been read (or failed to be) at least once. */
  loaded: boolean;
  error: string | null;
  select(id: Id | null): Promise<void>;
  /**
   * Saves into the document `id` (the one whose edits these are, whatever is open by the time
   * the user presses "Kaydet"); the failure's text, or none when saved.
   */
  save(id: Id, title: string, content: string): Promise<string | null>;
  remove(id: Id): Promise<void>;
  exportAs(format: ExportFormat): Promise<void>;
  reload(): Promise<void>;
}

/** The documents of the vault and the one being viewed. */
export function useDocuments({ enabled, reloadKey }: DocumentsOptions): DocumentsHook {
  const [open, setOpen] = useState<DocumentRecord | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [draft, edit] = useState<DocumentDraft | null>(null);
  const latestRef = useLatest({ open });
  const { list, loaded, reload } = useListLoader({
    enabled,
    reloadKey,
    read: () => core.documentsList(null),
    onError: setError,
  });

  const act = useCallback(async (run: () => Promise<void>) => {
    setError(null);
    try {
      await run();
    } catch (failure) {
      setError(errorText(failure));
    }
  }, []);

  const select = useCallback(
    (id: Id | null) =>
      act(async () => {
        setNotice(null);
        setOpen(id === null ? null : await core.documentGet(id));
      }),
    [act],
  );

  const save = useCallback(
    async (id: Id, title: string, content: string) => {
      setError(null);
      try {
        await core.documentUpdate(id, title, content);
      } catch (failure) {
        const text = errorText(failure);
        setError(text);
        return text;
      }
      try {
        const stored = await core.documentGet(id);
        // Another document may have been opened while this one was being saved.
        if (latestRef.current.open?.id === id) setOpen(stored);
      } catch (failure) {
        setError(errorText(failure));
      }
      edit(draftAfterSave(id, title, content));
      await reload();
      return null;
    },
    [latestRef, reload],
  );

  const remove = useCallback(
    (id: Id) =>
      act(async () => {
        await core.documentDelete(id);
        if (latestRef.current.open?.id === id) setOpen(null);
        edit((now) => (now?.id === id ? null : now));
        await reload();
      }),
    [act, latestRef, reload],
  );

  const exportAs = useCallback(
    (format: ExportFormat) =>
      act(async () => {
        const shown = latestRef.current.open;
        if (!shown) return;
        const path = await core.documentExport(shown.id, format);
        if (path) setNotice(`Kaydedildi: ${path}`);
      }),
    [act, latestRef],
  );

  return {
    list,
    open,
    draft,
    edit,
    notice,
    loaded,
    error,
    select,
    save,
    remove,
    exportAs,
    reload,
  };
}
