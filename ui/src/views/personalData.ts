import type { MaskResult } from "../bridge/types";

/** The real values a masking check replaced in its text, in the order of its entries. */
export function foundValues(result: MaskResult): string[] {
  return result.entries
    .filter((entry) => result.masked.includes(entry.token))
    .map((entry) => entry.real);
}
