import type { MaskEntry } from "../bridge/types";

export interface TextSegment {
  type: "text" | "entity";
  value: string;
  /** The placeholder of an `entity` segment; empty for plain text. */
  token: string;
}

interface Match {
  start: number;
  end: number;
  entry: MaskEntry;
}

/**
 * Splits `text` into plain runs and the real values of `entries` found in it. Longer values are
 * placed first so a shorter one is never matched inside them; the search is exact (same case,
 * no word boundaries).
 */
export function splitByMapping(text: string, entries: readonly MaskEntry[]): TextSegment[] {
  // Array.prototype.sort is stable, so values of equal length keep their given order.
  const byLength = [...entries].sort((a, b) => b.real.length - a.real.length);
  const taken: Match[] = [];
  for (const entry of byLength) {
    if (entry.real.length === 0) continue;
    let from = 0;
    for (;;) {
      const start = text.indexOf(entry.real, from);
      if (start < 0) break;
      const end = start + entry.real.length;
      if (!taken.some((match) => start < match.end && match.start < end)) {
        taken.push({ start, end, entry });
      }
      from = end;
    }
  }
  if (taken.length === 0) return [{ type: "text", value: text, token: "" }];

  taken.sort((a, b) => a.start - b.start);
  const segments: TextSegment[] = [];
  let at = 0;
  for (const match of taken) {
    if (match.start > at) segments.push({ type: "text", value: text.slice(at, match.start), token: "" });
    segments.push({ type: "entity", value: match.entry.real, token: match.entry.token });
    at = match.end;
  }
  if (at < text.length) segments.push({ type: "text", value: text.slice(at), token: "" });
  return segments;
}
