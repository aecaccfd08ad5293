// A stand-in for the shell's bridge object (window.mirvak). Each call is recorded with its
// arguments as the shell receives them (through JSON, so a left-out key stays left out) and
// stays pending until the test answers it, unless an answer was set up for its name.
import type { ErrorKind, MirvakBridge } from "../../src/bridge/ipc";

export interface PendingCall {
  name: string;
  args: Record<string, unknown>;
  resolve(answer: unknown): void;
  /** Refuses as the shell's bridge does: with the core's text and its error's kind. */
  reject(text: string, kind?: ErrorKind): void;
}

type Answer = (args: Record<string, unknown>) => unknown;

export class StandInBridge implements MirvakBridge {
  readonly calls: { name: string; args: Record<string, unknown> }[] = [];
  private readonly pending: PendingCall[] = [];
  private readonly answers = new Map<string, Answer>();
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();

  /** Every later call of `name` answers at once: the value, or a refusal when it throws. */
  answer(name: string, value: unknown | Answer): this {
    this.answers.set(name, typeof value === "function" ? (value as Answer) : () => value);
    return this;
  }

  /** Every later call of `name` is refused with the core's text and its error's kind. */
  refuse(name: string, text: string, kind: ErrorKind = "other"): this {
    return this.answer(name, () => {
      throw { message: text, kind };
    });
  }

  /** Calls of `name` stay pending again. */
  hold(name: string): this {
    this.answers.delete(name);
    return this;
  }

  invoke(name: string, args?: unknown): Promise<unknown> {
    const sent = JSON.parse(JSON.stringify(args ?? {})) as Record<string, unknown>;
    this.calls.push({ name, args: sent });
    const answer = this.answers.get(name);
    if (answer) {
      try {
        return Promise.resolve(answer(sent));
      } catch (refusal) {
        return Promise.reject(refusal);
      }
    }
    return new Promise((resolve, reject) => {
      this.pending.push({
        name,
        args: sent,
        resolve,
        reject: (text, kind = "other") => reject({ message: text, kind }),
      });
    });
  }

  listen(event: string, callback: (payload: unknown) => void): () => void {
    if (!this.listeners.has(event)) this.listeners.set(event, new Set());
    const subscription = (payload: unknown) => callback(payload);
    this.listeners.get(event)!.add(subscription);
    return () => this.listeners.get(event)?.delete(subscription);
  }

  /** Delivers an event as the shell does (through JSON). */
  emit(event: string, payload: unknown): void {
    const delivered = JSON.parse(JSON.stringify(payload));
    for (const listener of Array.from(this.listeners.get(event) ?? [])) listener(delivered);
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  /** The oldest pending call of `name`; fails the test when there is none. */
  next(name: string): PendingCall {
    const at = this.pending.findIndex((call) => call.name === name);
    if (at < 0) {
      const waiting = this.pending.map((call) => call.name).join(", ") || "nothing";
      throw new Error(`no pending call of ${name} (pending: ${waiting})`);
    }
    return this.pending.splice(at, 1)[0];
  }

  pendingNames(): string[] {
    return this.pending.map((call) => call.name);
  }

  callsOf(name: string) {
    return this.calls.filter((call) => call.name === name);
  }

  names(): string[] {
    return this.calls.map((call) => call.name);
  }
}

/** Installs a fresh stand-in as window.mirvak. */
export function installBridge(): StandInBridge {
  const bridge = new StandInBridge();
  window.mirvak = bridge;
  return bridge;
}
