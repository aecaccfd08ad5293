import { useRef } from "react";

/**
 * Runs an action at most once at a time: a second submit while the first still runs (a
 * second Enter before the busy flag is drawn) is ignored.
 */
export function useSingleSubmit(busy: boolean) {
  const running = useRef(false);
  return (action: () => Promise<unknown> | void) => {
    if (busy || running.current) return;
    running.current = true;
    void Promise.resolve(action()).finally(() => {
      running.current = false;
    });
  };
}
