/** The text of a caught failure: an error's message, anything else as text. */
export function errorText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  return String(failure);
}
