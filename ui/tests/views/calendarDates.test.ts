import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import {
  clockText,
  dayLabel,
  dayText,
  eventFromForm,
  formFromEvent,
  monthGrid,
  monthRange,
  monthTitle,
  newForm,
  type EventForm,
} from "../../src/views/calendar/calendarDates";

// The machine's zone is read on every date operation; each case sets it for the process.
const machineZone = process.env.TZ;
const inZone = (zone: string) => {
  process.env.TZ = zone;
};
beforeAll(() => inZone("Europe/Istanbul"));
afterEach(() => inZone("Europe/Istanbul"));
afterAll(() => {
  if (machineZone === undefined) delete process.env.TZ;
  else process.env.TZ = machineZone;
});

describe("the month grid", () => {
  it.each([
    // A month that starts on a Monday starts the grid; one that starts on a Sunday, six days on.
    ["Europe/Istanbul", 2025, 8, "2025-09-01", "2025-10-12"],
    ["Europe/Istanbul", 2025, 5, "2025-05-26", "2025-07-06"],
    ["Asia/Tokyo", 2026, 11, "2026-11-30", "2027-01-10"],
  ])("in %s for %i-%i runs from %s to %s", (zone, year, month, first, last) => {
    inZone(zone as string);
    const cells = monthGrid(new Date(year as number, month as number, 17));
    expect(cells).toHaveLength(42);
    expect(dayText(cells[0])).toBe(first);
    expect(dayText(cells[41])).toBe(last);
    expect(cells.every((cell) => cell.getHours() === 0 && cell.getMinutes() === 0)).toBe(true);
  });

  it.each([
    // East of UTC the range starts on the previous UTC day.
    ["Europe/Istanbul", "2026-11-29T21:00:00.000Z", "2027-01-10T21:00:00.000Z"],
    ["Asia/Tokyo", "2026-11-29T15:00:00.000Z", "2027-01-10T15:00:00.000Z"],
    ["UTC", "2026-11-30T00:00:00.000Z", "2027-01-11T00:00:00.000Z"],
  ])("asks %s for the 42 local days of December 2026", (zone, start, end) => {
    inZone(zone);
    expect(monthRange(new Date(2026, 11, 17))).toEqual({ start, end });
  });

  it("counts calendar days, not 24-hour steps, across a clock change", () => {
    inZone("America/New_York");
    // The grid of March 2026 runs from 23 February (UTC-5) to 6 April (UTC-4).
    expect(monthRange(new Date(2026, 2, 10))).toEqual({
      start: "2026-02-23T05:00:00.000Z",
      end: "2026-04-06T04:00:00.000Z",
    });
  });

  it.each(["Europe/Istanbul", "Asia/Tokyo", "America/New_York"])(
    "names days and months in Turkish by the local day in %s",
    (zone) => {
      inZone(zone);
      expect(monthTitle(new Date(2026, 7, 1))).toBe("Ağustos 2026");
      expect(monthTitle(new Date(2026, 11, 31, 23, 59))).toBe("Aralık 2026");
      expect(dayLabel(new Date(2026, 11, 17))).toBe("17 Aralık 2026 Perşembe");
      expect(clockText(new Date(2026, 11, 17, 9, 5))).toBe("09:05");
    },
  );
});

const form = (change: Partial<EventForm>): EventForm => ({ ...newForm(new Date(2026, 2, 10)), ...change });

describe("an event from the editor", () => {
  it.each<[string, Partial<EventForm>, string, string]>([
    ["a timed event", { start: "10:00", end: "11:30" }, "2026-03-10T07:00:00.000Z", "2026-03-10T08:30:00.000Z"],
    ["an end before the start", { start: "10:00", end: "09:30" }, "2026-03-10T07:00:00.000Z", "2026-03-10T08:00:00.000Z"],
    ["an end equal to the start", { start: "10:00", end: "10:00" }, "2026-03-10T07:00:00.000Z", "2026-03-10T08:00:00.000Z"],
    ["an all-day event", { allDay: true, start: "", end: "" }, "2026-03-09T21:00:00.000Z", "2026-03-10T20:59:00.000Z"],
  ])("sends %s in UTC", (_name, change, startDate, endDate) => {
    const sent = eventFromForm(form({ title: "  Duruşma ", ...change }));
    expect(sent).toMatchObject({ title: "Duruşma", startDate, endDate });
  });

  it("sends the keys in order, blanks as null and the reminder as a list", () => {
    expect(JSON.stringify(eventFromForm(form({ title: "Keşif", location: "  ", reminder: null })))).toBe(
      JSON.stringify({
        title: "Keşif",
        description: null,
        location: null,
        color: null,
        startDate: "2026-03-10T06:00:00.000Z",
        endDate: "2026-03-10T07:00:00.000Z",
        isAllDay: false,
        reminders: [],
      }),
    );
    expect(eventFromForm(form({ title: "x", reminder: 1440, description: " not " }))).toMatchObject({
      description: "not",
      reminders: [1440],
    });
  });

  it.each(["", "2026-02-30", "10.03.2026"])("refuses the date %j in Turkish", (date) => {
    expect(() => eventFromForm(form({ title: "x", date }))).toThrow("Tarih ya da saat okunamadı.");
  });

  it("refuses an empty time of a timed event but not of an all-day one", () => {
    expect(() => eventFromForm(form({ title: "x", start: "" }))).toThrow("Tarih ya da saat okunamadı.");
    expect(() => eventFromForm(form({ title: "x", start: "", allDay: true }))).not.toThrow();
  });
});

describe("an event read into the editor and back", () => {
  const hearing = {
    id: 42,
    title: "Bilirkişi incelemesi",
    startDate: "2026-03-10T06:30:00Z",
    endDate: "2026-03-12T14:00:00Z",
    isAllDay: false,
    reminders: [90],
  };

  it("reads local day and times, with absent texts empty and the first reminder", () => {
    expect(formFromEvent({ ...hearing, reminders: [] })).toMatchObject({
      id: 42,
      date: "2026-03-10",
      start: "09:30",
      end: "17:00",
      location: "",
      description: "",
      reminder: null,
    });
    inZone("Asia/Tokyo");
    expect(formFromEvent(hearing)).toMatchObject({ date: "2026-03-10", start: "15:30", reminder: 90 });
  });

  it("keeps the last day of an event over several days unless its date was changed", () => {
    const opened = formFromEvent(hearing);
    expect(eventFromForm({ ...opened, start: "10:00" })).toMatchObject({
      startDate: "2026-03-10T07:00:00.000Z",
      endDate: "2026-03-12T14:00:00.000Z",
      reminders: [90],
    });
    expect(eventFromForm({ ...opened, allDay: true })).toMatchObject({
      startDate: "2026-03-09T21:00:00.000Z",
      endDate: "2026-03-12T20:59:00.000Z",
    });
    // Moved to another day, it is a one-day event on that day.
    expect(eventFromForm({ ...opened, date: "2026-03-20" })).toMatchObject({
      startDate: "2026-03-20T06:30:00.000Z",
      endDate: "2026-03-20T14:00:00.000Z",
    });
  });
});
