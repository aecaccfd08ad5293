import type { ReactNode } from "react";

/** Fills the window on the canvas and centres its content both ways; scrolls when too large. */
export function CenteredStage({ children }: { children: ReactNode }) {
  return (
    <div className="centered-stage scrollbar-slim">
      <div className="centered-stage-inner">{children}</div>
    </div>
  );
}
