// The page's one road to the core: the shell's bridge object `window.mirvak`.
//   invoke(name, args) -> Promise of the command's JSON answer; rejected with {message, kind}.
//   listen(event, fn)  -> a function that ends the subscription.

export interface MirvakBridge {
  invoke(command: string, args?: unknown): Promise<unknown>;
  listen(event: string, callback: (payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    mirvak?: MirvakBridge;
  }
}

/** The kinds of the core's errors; the page decides on these, never on a message. */
export type ErrorKind =
  | "vaultMissing"
  | "vaultLocked"
  | "vaultAlreadyExists"
  | "wrongKey"
  | "invalidRecoveryPhrase"
  | "keychain"
  | "unknownRule"
  | "database"
  | "io"
  | "network"
  | "signIn"
  | "sessionExpired"
  | "chatUnavailable"
  | "other"
  | "cancelled";

/** A refused command; its message is the core's text, word for word, for people. */
export class IpcError extends Error {
  readonly kind: ErrorKind;

  constructor(message: string, kind: ErrorKind = "other") {
    super(message);
    this.name = "IpcError";
    this.kind = kind;
  }
}

/** The kind of a failure: the core's for a refused command, "other" for anything else. */
export function errorKind(failure: unknown): ErrorKind {
  return failure instanceof IpcError ? failure.kind : "other";
}

const NO_BRIDGE = "Uygulama çekirdeğine ulaşılamıyor.";

function bridge(): MirvakBridge {
  const found = typeof window === "undefined" ? undefined : window.mirvak;
  if (!found) throw new IpcError(NO_BRIDGE);
  return found;
}

/** The bridge refuses with {message, kind}; anything else it may throw is a text of kind "other". */
function ipcErrorOf(reason: unknown): IpcError {
  if (reason instanceof IpcError) return reason;
  if (typeof reason === "string") return new IpcError(reason);
  if (reason instanceof Error) return new IpcError(reason.message);
  if (typeof reason === "object" && reason !== null) {
    const { message, kind } = reason as { message?: unknown; kind?: unknown };
    if (typeof message === "string") {
      return new IpcError(message, typeof kind === "string" ? (kind as ErrorKind) : "other");
    }
  }
  return new IpcError(String(reason));
}

const sessionEndWatchers = new Set<() => void>();

/**
 * Calls `callback` whenever a command is refused because the cloud no longer takes the
 * session; the answer ends the subscription.
 */
export function onSessionExpired(callback: () => void): () => void {
  const watcher = () => callback();
  sessionEndWatchers.add(watcher);
  return () => sessionEndWatchers.delete(watcher);
}

/** Runs a command of the core (or a built-in of the shell) and gives its answer. */
export async function callCommand<T = unknown>(
  command: string,
  args?: Record<string, unknown>,
): Promise<T> {
  let answer: unknown;
  try {
    answer = await bridge().invoke(command, args ?? {});
  } catch (reason) {
    const refusal = ipcErrorOf(reason);
    if (refusal.kind === "sessionExpired") {
      for (const watcher of Array.from(sessionEndWatchers)) watcher();
    }
    throw refusal;
  }
  return answer as T;
}

/** Subscribes to a named event of the core; the answer ends the subscription. */
export function listenEvent<T>(event: string, callback: (payload: T) => void): () => void {
  return bridge().listen(event, (payload) => callback(payload as T));
}
