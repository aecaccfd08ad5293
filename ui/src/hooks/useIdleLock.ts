import { useCallback, useEffect, useState } from "react";
import * as core from "../bridge/commands";
import { onChatStream } from "../bridge/events";
import { errorText } from "../text/errorText";
import { useLatest } from "./useLatest";
import type { VaultStage } from "./useVault";

/** Window events that count as the user being there. */
export const ACTIVITY_EVENTS = ["mousemove", "mousedown", "keydown", "wheel", "touchstart"] as const;

export interface IdleLockHook {
  /** 0: no idle lock. */
  autoLockMinutes: number;
  busy: boolean;
  error: string | null;
  notice: string | null;
  setAutoLock(minutes: number): Promise<void>;
  backup(): Promise<void>;
  /** Drops the error and the notice: they belong to the last action of the settings. */
  clearNotices(): void;
}

/**
 * Locks the open vault after the chosen minutes without input; also holds the auto-lock
 * preference (shown at once, set back when refused) and the backup action. A reply streaming
 * in counts as activity: locking mid-reply would lose it.
 */
export function useIdleLock(vault: { stage: VaultStage; lock(): Promise<void> }): IdleLockHook {
  const [autoLockMinutes, setMinutes] = useState(0);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const ready = vault.stage === "ready";
  const latestRef = useLatest({ minutes: autoLockMinutes, lock: vault.lock });

  const clearNotices = useCallback(() => {
    setError(null);
    setNotice(null);
  }, []);

  // A lock ends what the settings were telling: dropped in the render that sees it.
  const [wasReady, setWasReady] = useState(ready);
  if (wasReady !== ready) {
    setWasReady(ready);
    if (!ready) {
      setError(null);
      setNotice(null);
    }
  }

  useEffect(() => {
    if (!ready) return;
    let current = true;
    core.vaultPrefsGet().then(
      (prefs) => {
        if (current) setMinutes(prefs.autoLockMinutes);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [ready]);

  useEffect(() => {
    if (!ready || autoLockMinutes <= 0) return;
    const span = autoLockMinutes * 60_000;
    let timer = setTimeout(() => void latestRef.current.lock(), span);
    const restart = () => {
      clearTimeout(timer);
      timer = setTimeout(() => void latestRef.current.lock(), span);
    };
    for (const name of ACTIVITY_EVENTS) window.addEventListener(name, restart, { passive: true });
    const stopStream = onChatStream(restart);
    return () => {
      clearTimeout(timer);
      for (const name of ACTIVITY_EVENTS) window.removeEventListener(name, restart);
      stopStream();
    };
  }, [ready, autoLockMinutes, latestRef]);

  const setAutoLock = useCallback(
    async (minutes: number) => {
      const previous = latestRef.current.minutes;
      setError(null);
      latestRef.current.minutes = minutes;
      setMinutes(minutes);
      try {
        await core.vaultSetAutoLock(minutes);
      } catch (failure) {
        latestRef.current.minutes = previous;
        setMinutes(previous);
        setError(errorText(failure));
      }
    },
    [latestRef],
  );

  const backup = useCallback(async () => {
    setBusy(true);
    setError(null);
    setNotice(null);
    try {
      const path = await core.vaultBackup();
      if (path) setNotice(`Yedek kaydedildi: ${path}`);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  }, []);

  return { autoLockMinutes, busy, error, notice, setAutoLock, backup, clearNotices };
}
