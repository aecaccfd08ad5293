// The calendar's days and times, all in the machine's time zone; the cloud gets UTC texts.
import type { CalendarEvent } from "../../bridge/types";
import { upperTr } from "../../text/turkish";

export const GRID_DAYS = 42;

/** Local midnight of the day `days` after `day` (calendar days, whatever the clock shifts). */
export function addDays(day: Date, days: number): Date {
  return new Date(day.getFullYear(), day.getMonth(), day.getDate() + days);
}

/** The 42 days of the month grid: six weeks from the Monday on or before the 1st. */
export function monthGrid(shown: Date): Date[] {
  const first = new Date(shown.getFullYear(), shown.getMonth(), 1);
  const offset = (first.getDay() + 6) % 7;
  return Array.from({ length: GRID_DAYS }, (_, k) => addDays(first, k - offset));
}

/** What a month's load asks for: from the first cell's midnight to the midnight after the last. */
export function monthRange(shown: Date): { start: string; end: string } {
  const start = monthGrid(shown)[0];
  return { start: start.toISOString(), end: addDays(start, GRID_DAYS).toISOString() };
}

const two = (value: number) => String(value).padStart(2, "0");

/** The local day as YYYY-MM-DD. */
export const dayText = (at: Date) =>
  `${String(at.getFullYear()).padStart(4, "0")}-${two(at.getMonth() + 1)}-${two(at.getDate())}`;

/** The local time as HH:MM, 24-hour. */
export const timeText = (at: Date) => `${two(at.getHours())}:${two(at.getMinutes())}`;

export const sameDay = (a: Date, b: Date) => dayText(a) === dayText(b);

// The formatters work in UTC on the local fields, so they follow the machine's zone as it is
// now rather than as it was when they were made.
const inUtc = { timeZone: "UTC" } as const;
const monthFormat = new Intl.DateTimeFormat("tr-TR", { ...inUtc, month: "long", year: "numeric" });
const dayFormat = new Intl.DateTimeFormat("tr-TR", {
  ...inUtc,
  day: "numeric",
  month: "long",
  year: "numeric",
  weekday: "long",
});
const clockFormat = new Intl.DateTimeFormat("tr-TR", {
  ...inUtc,
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});
const localFields = (at: Date) =>
  Date.UTC(at.getFullYear(), at.getMonth(), at.getDate(), at.getHours(), at.getMinutes());

/** "Aralık 2026": the long month and the year, first letter capitalised. */
export function monthTitle(shown: Date): string {
  const text = monthFormat.format(localFields(shown));
  return upperTr(text.charAt(0)) + text.slice(1);
}

/** A cell's name for assistive technology: "17 Aralık 2026 Perşembe". */
export const dayLabel = (day: Date) => dayFormat.format(localFields(day));

/** An event's start time in the grid: "09:30". */
export const clockText = (at: Date) => clockFormat.format(localFields(at));

/** An event's date-time text read as a moment; null when it cannot be read. */
export function eventMoment(text: unknown): Date | null {
  if (typeof text !== "string") return null;
  const at = new Date(text);
  return Number.isNaN(at.getTime()) ? null : at;
}

/** The events that start on each local day, in the order received. */
export function eventsByDay(events: CalendarEvent[]): Map<string, CalendarEvent[]> {
  const byDay = new Map<string, CalendarEvent[]>();
  for (const event of events) {
    const start = eventMoment(event.startDate);
    if (!start) continue;
    const key = dayText(start);
    const list = byDay.get(key);
    if (list) list.push(event);
    else byDay.set(key, [event]);
  }
  return byDay;
}

export interface EventForm {
  id: number | null;
  title: string;
  date: string;
  start: string;
  end: string;
  allDay: boolean;
  location: string;
  description: string;
  reminder: number | null;
  /** For an event that ends on a later day: the day it was opened on and the day it ends. */
  span: { from: string; to: string } | null;
}

/** A blank form for `day`: 09:00 to 10:00, reminded an hour before. */
export function newForm(day: Date): EventForm {
  return {
    id: null,
    title: "",
    date: dayText(day),
    start: "09:00",
    end: "10:00",
    allDay: false,
    location: "",
    description: "",
    reminder: 60,
    span: null,
  };
}

/** The editor's copy of an event, in local day and times. */
export function formFromEvent(event: CalendarEvent): EventForm {
  const start = eventMoment(event.startDate) ?? new Date();
  const end = eventMoment(event.endDate) ?? start;
  const date = dayText(start);
  const endDay = dayText(end);
  return {
    id: typeof event.id === "number" ? event.id : null,
    title: event.title ?? "",
    date,
    start: timeText(start),
    end: timeText(end),
    allDay: event.isAllDay === true,
    location: event.location ?? "",
    description: event.description ?? "",
    reminder: Array.isArray(event.reminders) && event.reminders.length > 0 ? event.reminders[0] : null,
    span: endDay > date ? { from: date, to: endDay } : null,
  };
}

export const UNREADABLE_DATE = "Tarih ya da saat okunamadı.";

function localDay(text: string): [number, number, number] {
  const parts = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!parts) throw new Error(UNREADABLE_DATE);
  const [year, month, day] = [Number(parts[1]), Number(parts[2]), Number(parts[3])];
  const check = new Date(year, month - 1, day);
  if (check.getMonth() !== month - 1 || check.getDate() !== day) throw new Error(UNREADABLE_DATE);
  return [year, month - 1, day];
}

function clock(text: string): [number, number] {
  const parts = /^(\d{2}):(\d{2})$/.exec(text);
  if (!parts || Number(parts[1]) > 23 || Number(parts[2]) > 59) throw new Error(UNREADABLE_DATE);
  return [Number(parts[1]), Number(parts[2])];
}

const HOUR_MS = 3_600_000;

/** The event sent to the cloud; throws with a Turkish message when a date or time is unreadable. */
export function eventFromForm(form: EventForm): CalendarEvent {
  const [year, month, day] = localDay(form.date);
  // An event over several days keeps its last day while its first day is left as it was.
  const [endYear, endMonth, endDay] =
    form.span && form.span.from === form.date ? localDay(form.span.to) : [year, month, day];
  let start: Date;
  let end: Date;
  if (form.allDay) {
    start = new Date(year, month, day);
    end = new Date(endYear, endMonth, endDay, 23, 59);
  } else {
    start = new Date(year, month, day, ...clock(form.start));
    end = new Date(endYear, endMonth, endDay, ...clock(form.end));
  }
  if (end.getTime() <= start.getTime()) end = new Date(start.getTime() + HOUR_MS);
  const location = form.location.trim();
  const description = form.description.trim();
  return {
    title: form.title.trim(),
    description: description || null,
    location: location || null,
    color: null,
    startDate: start.toISOString(),
    endDate: end.toISOString(),
    isAllDay: form.allDay,
    reminders: form.reminder === null ? [] : [form.reminder],
  };
}
