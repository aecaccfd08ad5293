import { useCallback, useEffect, useRef, useState } from "react";
import * as core from "../bridge/commands";
import { onChatStream } from "../bridge/events";
import type { VaultHook } from "../hooks/useVault";
import { errorText } from "../text/errorText";

export interface IdleLock {
  /** 0 until read; 0 means no idle lock. */
  autoLockMinutes: number;
  busy: boolean;
  error: string | null;
  notice: string | null;
  setAutoLock(minutes: number): Promise<void>;
  backup(): Promise<void>;
}

/** Input that counts as the user being there. */
const ACTIVITY_EVENTS = ["mousemove", "mousedown", "keydown", "wheel", "touchstart"] as const;

/**
 * Locks the open vault after the set minutes without input, and holds the auto-lock and backup
 * actions of the settings. A streaming reply counts as activity too: locking mid-reply would
 * lose it.
 */
export function useIdleLock(vault: VaultHook): IdleLock {
  const [autoLockMinutes, setMinutes] = useState(0);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const ready = vault.stage === "ready";

  // The preference, read each time the vault opens; an answer after it closed is dropped.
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

  const lock = useRef(vault.lock);
  lock.current = vault.lock;

  // One timer, restarted from the full time by every sign of activity.
  useEffect(() => {
    if (!ready || autoLockMinutes <= 0) return;
    const fullTime = autoLockMinutes * 60_000;
    let timer = setTimeout(() => void lock.current(), fullTime);
    const restart = () => {
      clearTimeout(timer);
      timer = setTimeout(() => void lock.current(), fullTime);
    };
    for (const name of ACTIVITY_EVENTS) {
      window.addEventListener(name, restart, { passive: true });
    }
    let stopStream: (() => void) | null = null;
    try {
      stopStream = onChatStream(restart);
    } catch {
      // Without the bridge there is no stream to count.
    }
    return () => {
      clearTimeout(timer);
      for (const name of ACTIVITY_EVENTS) window.removeEventListener(name, restart);
      stopStream?.();
    };
  }, [ready, autoLockMinutes]);

  const setAutoLock = useCallback(
    async (minutes: number) => {
      const previous = autoLockMinutes;
      setError(null);
      setMinutes(minutes);
      try {
        await core.vaultSetAutoLock(minutes);
      } catch (failure) {
        setMinutes(previous);
        setError(errorText(failure));
      }
    },
    [autoLockMinutes],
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

  return { autoLockMinutes, busy, error, notice, setAutoLock, backup };
}
