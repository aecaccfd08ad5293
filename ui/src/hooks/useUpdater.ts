import { useCallback, useEffect, useRef, useState } from "react";
import { checkForUpdate, downloadAndInstall, restartApp, type Update } from "../bridge/shell";
import { errorText } from "../text/errorText";

/** How often the page looks for an update while it lives: six hours. */
export const UPDATE_CHECK_INTERVAL_MS = 21_600_000;

export interface UpdaterState {
  /** The version of the update found, or none. */
  version: string | null;
  installing: boolean;
  /** From 0 to 1, or none while the download reports no total length. */
  progress: number | null;
  error: string | null;
  /** Whether installing restarts into the update; false where the shell only keeps it. */
  installs: boolean;
  /** Where a shell that installs nothing kept the verified package; none until then. */
  keptAt: string | null;
}

export interface UpdaterHook extends UpdaterState {
  checkNow(): Promise<"available" | "latest" | "error">;
  install(): Promise<void>;
}

/**
 * Looks for updates at start and every six hours; installs one and restarts, unless the shell
 * only kept the package: a restart would come back to the same version.
 */
export function useUpdater(): UpdaterHook {
  const [state, setState] = useState<UpdaterState>({
    version: null,
    installing: false,
    progress: null,
    error: null,
    installs: true,
    keptAt: null,
  });
  const update = useRef<Update | null>(null);
  const patch = useCallback((change: Partial<UpdaterState>) => {
    setState((previous) => ({ ...previous, ...change }));
  }, []);

  useEffect(() => {
    let alive = true;
    // The automatic checks show nothing when they find nothing or fail.
    const check = () => {
      checkForUpdate().then(
        (found) => {
          if (!alive || !found) return;
          update.current = found;
          patch({ version: found.version, installs: found.installs !== false });
        },
        () => undefined,
      );
    };
    check();
    const timer = setInterval(check, UPDATE_CHECK_INTERVAL_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, [patch]);

  const checkNow = useCallback(async () => {
    try {
      const found = await checkForUpdate();
      if (!found) return "latest";
      update.current = found;
      patch({ version: found.version, installs: found.installs !== false, error: null });
      return "available";
    } catch (failure) {
      patch({ error: errorText(failure) });
      return "error";
    }
  }, [patch]);

  const install = useCallback(async () => {
    const found = update.current;
    if (!found) return;
    patch({ installing: true, progress: null, error: null, keptAt: null });
    let total = 0;
    let received = 0;
    try {
      const kept = await downloadAndInstall(found, (event) => {
        if (event.event === "Started") {
          total = event.contentLength ?? 0;
        } else if (event.event === "Progress") {
          received += event.chunkLength;
          patch({ progress: total > 0 ? Math.min(1, received / total) : null });
        }
      });
      if (kept !== null) {
        patch({ installing: false, keptAt: kept });
        return;
      }
      await restartApp();
    } catch (failure) {
      patch({ installing: false, error: errorText(failure) });
    }
  }, [patch]);

  return { ...state, checkNow, install };
}
