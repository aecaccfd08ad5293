export const NEW_CONVERSATION_TITLE = "Yeni sohbet";

const MAX_TITLE = 60;
const KEPT = MAX_TITLE - 1;

const isHighSurrogate = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;

/**
 * A conversation's title from its first message: the first line, trimmed, at most 60 UTF-16
 * units. A longer line keeps its first 59 units and "…", never cutting a surrogate pair in two
 * (half an emoji is not valid text).
 */
export function titleFromFirstLine(text: string): string {
  const line = text.trim().split(/\r\n|\r|\n/, 1)[0].trim();
  if (line.length === 0) return NEW_CONVERSATION_TITLE;
  if (line.length <= MAX_TITLE) return line;
  const cut = isHighSurrogate(line.charCodeAt(KEPT - 1)) ? KEPT - 1 : KEPT;
  return `${line.slice(0, cut)}…`;
}
