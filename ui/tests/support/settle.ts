import { act } from "@testing-library/react";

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

/** Refuses the oldest pending call of `name` with the core's text, then settles. */
export async function refuse(
  bridge: { next(name: string): { reject(text: string): void } },
  name: string,
  text: string,
): Promise<void> {
  bridge.next(name).reject(text);
  await settle();
}
