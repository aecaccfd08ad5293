import { useEffect, useMemo, useRef } from "react";

export interface LatestAnswer {
  /**
   * Starts `call`; `onAnswer` or `onFailure` runs only while it is still the latest call: a
   * call started after it, `drop()` or the component leaving throws its answer away. Without
   * `onFailure` a failure is dropped too.
   */
  run<T>(
    call: () => Promise<T>,
    onAnswer: (answer: T) => void,
    onFailure?: (failure: unknown) => void,
  ): Promise<void>;
  /** The answer of the call under way is no longer wanted. */
  drop(): void;
}

/**
 * Calls of one kind where only the latest answer counts, so a late answer (of a month left
 * quickly, a search typed over) never overwrites a newer one. Each call takes a number; an
 * answer whose number is no longer the last is dropped.
 */
export function useLatestAnswer(): LatestAnswer {
  const turn = useRef(0);
  useEffect(
    () => () => {
      turn.current += 1;
    },
    [],
  );
  return useMemo(
    () => ({
      async run(call, onAnswer, onFailure) {
        const mine = ++turn.current;
        await call().then(
          (answer) => {
            if (turn.current === mine) onAnswer(answer);
          },
          (failure: unknown) => {
            if (turn.current === mine) onFailure?.(failure);
          },
        );
      },
      drop() {
        turn.current += 1;
      },
    }),
    [],
  );
}
