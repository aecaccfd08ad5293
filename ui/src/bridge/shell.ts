// The shell's own operations the page uses besides the commands: the version, the updater and
// the restart after an update.
import { callCommand, listenEvent } from "./ipc";

export const appVersion = () => callCommand<string>("plugin:app|version");

/** An update the check found. */
export interface Update {
  version: string;
  currentVersion?: string;
  date?: string | null;
  body?: string | null;
  /** False where an install only keeps the verified package (a restart keeps this version). */
  installs?: boolean;
}

/** None, or the newer version offered by the update manifest. */
export async function checkForUpdate(): Promise<Update | null> {
  const found = await callCommand<Update | null>("plugin:updater|check");
  return found && typeof found.version === "string" ? found : null;
}

/** What the download reports while it runs. */
export type DownloadEvent =
  | { event: "Started"; contentLength: number | null }
  | { event: "Progress"; chunkLength: number }
  | { event: "Finished" };

/** The event on which the shell reports the download of an update. */
export const UPDATE_DOWNLOAD_EVENT = "updater-download";

/**
 * Downloads the found update, checks its signature and hands it over for installing; reports
 * the start (with the total length, when known) and every received chunk. A shell that runs no
 * installer keeps the verified package and answers where: that path, else none.
 */
export async function downloadAndInstall(
  update: Update,
  onEvent: (event: DownloadEvent) => void,
): Promise<string | null> {
  const unlisten = listenEvent<DownloadEvent>(UPDATE_DOWNLOAD_EVENT, onEvent);
  try {
    // The shell installs the update its last check found.
    const answer = await callCommand<unknown>("plugin:updater|download_and_install", {
      version: update.version,
    });
    return typeof answer === "string" && answer.length > 0 ? answer : null;
  } finally {
    unlisten();
  }
}

/** Starts the program anew; the page ends with the old process. */
export const restartApp = () => callCommand<null>("plugin:process|restart");
