import { useCallback, useEffect, useRef, useState } from "react";
import * as core from "../bridge/commands";
import type { VaultStatus } from "../bridge/types";
import { errorText } from "../text/errorText";

export type VaultStage = "loading" | "setup" | "unlock" | "ready" | "error";

export interface VaultState {
  stage: VaultStage;
  status: VaultStatus | null;
  error: string | null;
  busy: boolean;
  recoveryPhrase: string[] | null;
  /** Why the key store did not open the vault (the core's text); none while it has not failed. */
  keychainError: string | null;
  /** Why the last lock failed, until the next lock; the vault then stays open. */
  lockError: string | null;
  /**
   * Counts the vaults that went away in this run (destroyed, or a restored copy put aside):
   * what the page holds of a vault belongs to one generation and goes with it.
   */
  generation: number;
}

export interface VaultHook extends VaultState {
  refresh(autoUnlock?: boolean): Promise<void>;
  create(password: string | null): Promise<string[] | null>;
  finishSetup(): Promise<void>;
  unlockWithPassword(password: string): Promise<boolean>;
  unlockWithRecoveryPhrase(phrase: string): Promise<boolean>;
  unlockWithKeychain(): Promise<boolean>;
  lock(): Promise<void>;
  setPassword(current: string | null, newPassword: string): Promise<boolean>;
  removePassword(current: string): Promise<boolean>;
  restore(): Promise<void>;
  /** Deletes the vault, open or locked; none once it is gone, else the core's text. */
  destroy(confirmation: string): Promise<string | null>;
  /** Puts aside a restored copy that was never opened; none once it is gone, else the text. */
  discardRestored(): Promise<string | null>;
  clearError(): void;
}

const INITIAL: VaultState = {
  stage: "loading",
  status: null,
  error: null,
  busy: false,
  recoveryPhrase: null,
  keychainError: null,
  lockError: null,
  generation: 0,
};

const stageOf = (status: VaultStatus): VaultStage =>
  !status.exists ? "setup" : status.unlocked ? "ready" : "unlock";

const FAILED = Symbol("failed");

/** The vault's stage and status, and the actions of the set-up, unlock and key screens. */
export function useVault(): VaultHook {
  const [state, setState] = useState<VaultState>(INITIAL);
  const patch = useCallback((change: Partial<VaultState>) => {
    setState((previous) => ({ ...previous, ...change }));
  }, []);

  const refresh = useCallback(
    async (autoUnlock = true) => {
      let status: VaultStatus;
      try {
        status = await core.vaultStatus();
      } catch (failure) {
        patch({ stage: "error", error: errorText(failure) });
        return;
      }
      let keychainError: string | null = null;
      if (autoUnlock && status.exists && !status.unlocked && status.mode === "keychain") {
        try {
          await core.vaultUnlock();
          status = await core.vaultStatus();
        } catch (failure) {
          // No alert: the unlock screen tells why and offers the other ways in.
          keychainError = errorText(failure);
        }
      }
      setState((previous) => ({
        ...previous,
        status,
        keychainError,
        error: null,
        stage: stageOf(status),
        generation:
          previous.status?.exists && !status.exists ? previous.generation + 1 : previous.generation,
      }));
    },
    [patch],
  );

  // busy while the command runs; a failure becomes the error and stops the action.
  const guarded = useCallback(
    async <T>(run: () => Promise<T>): Promise<T | typeof FAILED> => {
      patch({ busy: true, error: null });
      try {
        const answer = await run();
        patch({ busy: false });
        return answer;
      } catch (failure) {
        patch({ busy: false, error: errorText(failure) });
        return FAILED;
      }
    },
    [patch],
  );

  const create = useCallback(
    async (password: string | null) => {
      const answer = await guarded(() => core.vaultCreate(password));
      if (answer === FAILED) return null;
      patch({ recoveryPhrase: answer.recoveryPhrase });
      return answer.recoveryPhrase;
    },
    [guarded, patch],
  );

  const finishSetup = useCallback(async () => {
    patch({ recoveryPhrase: null });
    await refresh();
  }, [patch, refresh]);

  const unlockThen = useCallback(
    async (run: () => Promise<unknown>) => {
      if ((await guarded(run)) === FAILED) return false;
      await refresh();
      return true;
    },
    [guarded, refresh],
  );

  const unlockWithPassword = useCallback(
    (password: string) => unlockThen(() => core.vaultUnlockWithPassword(password)),
    [unlockThen],
  );
  const unlockWithRecoveryPhrase = useCallback(
    (phrase: string) => unlockThen(() => core.vaultUnlockWithRecoveryPhrase(phrase)),
    [unlockThen],
  );
  // A failure is told by the phrase form that follows, as at start-up.
  const unlockWithKeychain = useCallback(async () => {
    patch({ busy: true, error: null });
    try {
      await core.vaultUnlock();
    } catch (failure) {
      patch({ busy: false, keychainError: errorText(failure) });
      return false;
    }
    patch({ busy: false });
    await refresh();
    return true;
  }, [patch, refresh]);

  // The status is read again either way; a failure stays shown after that read.
  const lock = useCallback(async () => {
    patch({ busy: true, lockError: null });
    let lockError: string | null = null;
    try {
      await core.vaultLock();
    } catch (failure) {
      lockError = errorText(failure);
    }
    await refresh(false);
    patch({ busy: false, lockError });
  }, [patch, refresh]);

  const changeKey = useCallback(
    async (run: () => Promise<unknown>) => {
      if ((await guarded(run)) === FAILED) return false;
      await refresh(false);
      return true;
    },
    [guarded, refresh],
  );
  const setPassword = useCallback(
    (current: string | null, newPassword: string) =>
      changeKey(() => core.vaultSetPassword(current, newPassword)),
    [changeKey],
  );
  const removePassword = useCallback(
    (current: string) => changeKey(() => core.vaultRemovePassword(current)),
    [changeKey],
  );

  const restore = useCallback(async () => {
    if ((await guarded(core.vaultRestore)) === true) await refresh(false);
  }, [guarded, refresh]);

  const removeThen = useCallback(
    async (run: () => Promise<unknown>) => {
      try {
        await run();
      } catch (failure) {
        return errorText(failure);
      }
      await refresh(false);
      return null;
    },
    [refresh],
  );
  const destroy = useCallback(
    (confirmation: string) => removeThen(() => core.vaultDestroy(confirmation)),
    [removeThen],
  );
  const discardRestored = useCallback(() => removeThen(core.vaultDiscardRestored), [removeThen]);

  const clearError = useCallback(() => patch({ error: null }), [patch]);

  // The start-up read: the only automatic unlock through the credential store.
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void refresh();
  }, [refresh]);

  return {
    ...state,
    refresh,
    create,
    finishSetup,
    unlockWithPassword,
    unlockWithRecoveryPhrase,
    unlockWithKeychain,
    lock,
    setPassword,
    removePassword,
    restore,
    destroy,
    discardRestored,
    clearError,
  };
}
