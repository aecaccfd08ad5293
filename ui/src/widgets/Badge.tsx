import type { ReactNode } from "react";
import { upperContent } from "./upperContent";

export type BadgeTone = "neutral" | "local" | "cloud";

export function Badge({ tone = "neutral", children }: { tone?: BadgeTone; children: ReactNode }) {
  return (
    <span className={`badge label-mono tone-${tone}`} data-tone={tone}>
      {upperContent(children)}
    </span>
  );
}
