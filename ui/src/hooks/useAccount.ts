import { useCallback, useEffect, useRef, useState } from "react";
import * as core from "../bridge/commands";
import { onSessionExpired } from "../bridge/ipc";
import type { AccountProfile } from "../bridge/types";
import { errorText } from "../text/errorText";
import { useLatest } from "./useLatest";

export type AccountStage = "loading" | "signed-in" | "signed-out" | "waiting";

export interface AccountState {
  stage: AccountStage;
  profile: AccountProfile | null;
  loginUrl: string | null;
  error: string | null;
}

export interface AccountHook extends AccountState {
  refresh(): Promise<void>;
  signIn(): Promise<void>;
  cancel(): Promise<void>;
  reopenBrowser(): Promise<void>;
  signOut(): Promise<void>;
}

const INITIAL: AccountState = { stage: "loading", profile: null, loginUrl: null, error: null };

/** The cloud account: whether signed in, the profile, and the browser sign-in. */
export function useAccount(): AccountHook {
  const [state, setState] = useState<AccountState>(INITIAL);
  const latest = useLatest(state);
  // Each sign-in attempt has a number; answers of an attempt that is no longer the last drop.
  const attempt = useRef(0);
  const patch = useCallback((change: Partial<AccountState>) => {
    setState((previous) => ({ ...previous, ...change }));
  }, []);

  const refresh = useCallback(async () => {
    try {
      const status = await core.accountStatus();
      patch({ stage: status.signedIn ? "signed-in" : "signed-out", profile: status.profile });
    } catch (failure) {
      patch({ stage: "signed-out", error: errorText(failure) });
    }
  }, [patch]);

  const signIn = useCallback(async () => {
    const mine = ++attempt.current;
    patch({ error: null });
    try {
      const start = await core.accountLoginBegin();
      if (attempt.current !== mine) return;
      patch({ stage: "waiting", loginUrl: start.url });
      const profile = await core.accountLoginWait();
      if (attempt.current !== mine) return;
      patch({ stage: "signed-in", profile, loginUrl: null, error: null });
    } catch (failure) {
      if (attempt.current !== mine) return;
      patch({ stage: "signed-out", loginUrl: null, error: errorText(failure) });
    }
  }, [patch]);

  const cancel = useCallback(async () => {
    attempt.current += 1;
    patch({ stage: "signed-out", loginUrl: null, error: null });
    try {
      await core.accountLoginCancel();
    } catch (failure) {
      patch({ error: errorText(failure) });
    }
  }, [patch]);

  const reopenBrowser = useCallback(async () => {
    const url = latest.current.loginUrl;
    if (!url) return;
    try {
      await core.accountOpenLoginPage(url);
    } catch (failure) {
      patch({ error: errorText(failure) });
    }
  }, [latest, patch]);

  const signOut = useCallback(async () => {
    try {
      await core.accountLogout();
      patch({ stage: "signed-out", profile: null, loginUrl: null, error: null });
    } catch (failure) {
      patch({ error: errorText(failure) });
    }
  }, [patch]);

  // A cloud call refused for an ended session signs the page out; a sign-in under way goes on.
  useEffect(
    () =>
      onSessionExpired(() =>
        setState((previous) =>
          previous.stage === "waiting"
            ? previous
            : { ...previous, stage: "signed-out", profile: null, loginUrl: null },
        ),
      ),
    [],
  );

  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void refresh();
  }, [refresh]);

  return { ...state, refresh, signIn, cancel, reopenBrowser, signOut };
}
