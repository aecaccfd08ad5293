import { cleanup } from "@testing-library/react";
import { afterEach, vi } from "vitest";

// React's act() environment for hooks driven by hand.
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  if (typeof window !== "undefined") delete window.mirvak;
});
