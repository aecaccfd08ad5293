// The page's one road to the core: the shell's bridge object `window.mirvak`.
//   invoke(name, args) -> Promise of the command's JSON answer; rejected with the core's text.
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

/** A refused command; its message is the core's text, word for word. */
export class IpcError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "IpcError";
  }
}

const NO_BRIDGE = "Uygulama çekirdeğine ulaşılamıyor.";

function bridge(): MirvakBridge {
  const found = typeof window === "undefined" ? undefined : window.mirvak;
  if (!found) throw new IpcError(NO_BRIDGE);
  return found;
}

function rejectionText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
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
    if (reason instanceof IpcError) throw reason;
    throw new IpcError(rejectionText(reason));
  }
  return answer as T;
}

/** Subscribes to a named event of the core; the answer ends the subscription. */
export function listenEvent<T>(event: string, callback: (payload: T) => void): () => void {
  return bridge().listen(event, (payload) => callback(payload as T));
}
