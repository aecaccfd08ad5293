import { useCallback, useEffect, useState } from "react";
import { errorText } from "../text/errorText";
import { useLatest } from "./useLatest";

export interface ListLoaderOptions<T> {
  /** The list is read only while this holds (the vault is open). */
  enabled: boolean;
  read(): Promise<T[]>;
  /** A failed read's text, for the hook's own error. */
  onError(text: string): void;
  /** After each answer still wanted is kept; `first` for the read that enabling started. */
  onLoaded?(answer: T[], first: boolean): void;
  /** The list is read again when this changes. */
  reloadKey?: unknown;
  /** Subscribes `reload` to what changes the list (an event of the core); the unsubscribe. */
  reloadOn?(reload: () => void): () => void;
}

export interface ListLoader<T> {
  list: T[];
  setList(list: T[]): void;
  /** The list has been read (or failed to be) at least once. */
  loaded: boolean;
  reload(): Promise<void>;
}

/**
 * A list of the core's records, read when it is enabled, when its key changes, on its events and
 * on `reload`. An answer that comes after the list stopped being wanted is dropped.
 */
export function useListLoader<T>(options: ListLoaderOptions<T>): ListLoader<T> {
  const { enabled, reloadKey } = options;
  const [list, setList] = useState<T[]>([]);
  const [loaded, setLoaded] = useState(false);
  const optionsRef = useLatest(options);

  // `current` says whether the answer is still wanted.
  const load = useCallback(
    async (current: () => boolean, first: boolean) => {
      const { enabled: wanted, read } = optionsRef.current;
      if (!wanted) return;
      await read().then(
        (answer) => {
          if (!current()) return;
          setList(answer);
          setLoaded(true);
          const { onLoaded } = optionsRef.current;
          onLoaded?.(answer, first);
        },
        (failure: unknown) => {
          if (!current()) return;
          const { onError } = optionsRef.current;
          onError(errorText(failure));
          setLoaded(true);
        },
      );
    },
    [optionsRef],
  );
  const reload = useCallback(() => load(() => true, false), [load]);

  useEffect(() => {
    if (!enabled) return;
    let current = true;
    void load(() => current, true);
    const unsubscribe = optionsRef.current.reloadOn?.(() => void load(() => current, false));
    return () => {
      current = false;
      unsubscribe?.();
    };
  }, [enabled, reloadKey, load, optionsRef]);

  return { list, setList, loaded, reload };
}
