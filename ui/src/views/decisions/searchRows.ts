// The rows of a decision search as the page reads them from the cloud's answer.

export interface DecisionRow {
  kararId: string | null;
  citation: string;
  excerpt: string | null;
  keywords: string[];
}

const text = (value: unknown): string | null => (typeof value === "string" ? value : null);

/** The answer's "results"; an answer without a list has no rows. */
export function searchRows(answer: unknown): DecisionRow[] {
  const results =
    answer && typeof answer === "object" ? (answer as { results?: unknown }).results : undefined;
  if (!Array.isArray(results)) return [];
  return results.map((raw) => {
    const row = raw && typeof raw === "object" ? (raw as Record<string, unknown>) : {};
    const keywords = Array.isArray(row.keywords)
      ? row.keywords.filter((word): word is string => typeof word === "string")
      : [];
    return {
      kararId: text(row.kararId),
      citation: text(row.citationFormat) ?? "Karar",
      excerpt: text(row.fullText) || null,
      keywords,
    };
  });
}

/** A year field counts only as exactly four digits; anything else leaves that side open. */
export function parseYear(typed: string): number | null {
  return /^\d{4}$/.test(typed) ? Number(typed) : null;
}
