import { useCallback, useMemo, useState } from "react";
import * as core from "../bridge/commands";
import { onFilesChanged } from "../bridge/events";
import type { Id, VaultFileInfo } from "../bridge/types";
import { errorText } from "../text/errorText";
import { fileRow, type FileRow } from "../models/fileRow";
import { useListLoader } from "./useListLoader";

export interface FilesHook {
  rows: VaultFileInfo[];
  files: FileRow[];
  /** The list has been read (or failed to be) at least once. */
  loaded: boolean;
  error: string | null;
  add(conversationId: Id | null): Promise<void>;
  remove(id: Id): Promise<void>;
  retry(id: Id): Promise<void>;
  attach(ids: Id[], conversationId: Id): Promise<void>;
  reload(): Promise<void>;
}

/** Every file of the vault, read again after each action and each ended extraction. */
export function useFiles({ enabled }: { enabled: boolean }): FilesHook {
  const [error, setError] = useState<string | null>(null);
  const {
    list: rows,
    loaded,
    reload,
  } = useListLoader<VaultFileInfo>({
    enabled,
    read: () => core.filesList(null),
    onError: setError,
    reloadOn: onFilesChanged,
  });

  const act = useCallback(
    async (run: () => Promise<unknown>) => {
      setError(null);
      try {
        await run();
      } catch (failure) {
        setError(errorText(failure));
      }
      await reload();
    },
    [reload],
  );

  const add = useCallback((id: Id | null) => act(() => core.filesAdd(id)), [act]);
  const remove = useCallback((id: Id) => act(() => core.fileDelete(id)), [act]);
  const retry = useCallback((id: Id) => act(() => core.fileRetry(id)), [act]);
  const attach = useCallback(
    (ids: Id[], conversationId: Id) =>
      act(() => Promise.all(ids.map((id) => core.fileAttach(id, conversationId)))),
    [act],
  );

  const files = useMemo(() => rows.map(fileRow), [rows]);
  return { rows, files, loaded, error, add, remove, retry, attach, reload };
}
