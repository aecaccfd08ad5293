const DAY_MS = 86_400_000;

const timeFormat = new Intl.DateTimeFormat("tr-TR", { hour: "2-digit", minute: "2-digit" });
const dayMonthFormat = new Intl.DateTimeFormat("tr-TR", { day: "numeric", month: "short" });

const localMidnight = (date: Date) =>
  new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();

/**
 * When a stored time was, as the lists show it: the time of day for today (or a later day),
 * "Dün" for yesterday, else the day and short month ("3 Ağu"); empty for an unreadable time.
 */
export function relativeTimeLabel(stored: string, now: Date = new Date()): string {
  const time = new Date(stored);
  if (Number.isNaN(time.getTime())) return "";
  const days = Math.round((localMidnight(now) - localMidnight(time)) / DAY_MS);
  if (days <= 0) return timeFormat.format(time);
  if (days === 1) return "Dün";
  return dayMonthFormat.format(time);
}
