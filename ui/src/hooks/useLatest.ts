import { useLayoutEffect, useRef } from "react";

/**
 * A ref that holds the value of the latest committed render, for callbacks that outlive it. It
 * is set as the render commits, before any effect or event can read it.
 */
export function useLatest<T>(value: T) {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  });
  return ref;
}
