import { act } from "@testing-library/react";
import type { ErrorKind } from "../../src/bridge/ipc";

/** Lets every answer already given travel through the hooks' promise chains and redraws. */
export async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 25; i += 1) await Promise.resolve();
  });
}

/** Answers the oldest pending call of `name` inside act, then settles. */
export async function answer(
  bridge: { next(name: string): { resolve(value: unknown): void } },
  name: string,
  value: unknown,
): Promise<void> {
  bridge.next(name).resolve(value);
  await settle();
}

/** Refuses the oldest pending call of `name` with the core's text and kind, then settles. */
export async function refuse(
  bridge: { next(name: string): { reject(text: string, kind?: ErrorKind): void } },
  name: string,
  text: string,
  kind: ErrorKind = "other",
): Promise<void> {
  bridge.next(name).reject(text, kind);
  await settle();
}

/** Lets the page draw its next animation frame, then settles. */
export async function nextFrame(): Promise<void> {
  await act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));
  await settle();
}
