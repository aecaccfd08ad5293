import type { ReactNode } from "react";
import { upperContent } from "./upperContent";

export interface LocalityTagProps {
  locality: string;
  children: ReactNode;
}

/** Where something lives: the local tone for "local", the cloud tone for anything else. */
export function LocalityTag({ locality, children }: LocalityTagProps) {
  const tone = locality === "local" ? "local" : "cloud";
  return (
    <span className={`locality-tag tone-${tone}`} data-tone={tone}>
      <span className="locality-dot" aria-hidden="true" />
      {upperContent(children)}
    </span>
  );
}
