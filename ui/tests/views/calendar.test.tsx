import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { CalendarEvent } from "../../src/bridge/types";
import { CalendarView } from "../../src/views/CalendarView";
import { installBridge } from "../support/standInBridge";
import { answer, refuse, settle } from "../support/settle";

const machineZone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = "Europe/Istanbul";
});
afterAll(() => {
  if (machineZone === undefined) delete process.env.TZ;
  else process.env.TZ = machineZone;
});
beforeEach(() => {
  // Today is Thursday 17 December 2026, 10:00 in Istanbul; timers stay real.
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date("2026-12-17T07:00:00Z"));
});

const DECEMBER = { start: "2026-11-29T21:00:00.000Z", end: "2027-01-10T21:00:00.000Z" };
const JANUARY = { start: "2026-12-27T21:00:00.000Z", end: "2027-02-07T21:00:00.000Z" };

const at = (id: number, title: string, startDate: string, extra: Partial<CalendarEvent> = {}) => ({
  id,
  title,
  startDate,
  endDate: startDate,
  isAllDay: false,
  reminders: [],
  ...extra,
});
const HEARING = at(1, "2024/187 duruşma", "2026-12-03T06:30:00Z", {
  endDate: "2026-12-03T08:00:00Z",
  location: "Ankara Adliyesi",
  reminders: [45],
});
const ALL_DAY = at(2, "Adli tatil dönüşü", "2026-12-07T21:00:00Z", { isAllDay: true });
const BUSY_DAY = [3, 4, 5, 6, 7].map((id) => at(id, `Olay ${id}`, `2026-12-21T0${id}:00:00Z`));

function renderSignedIn() {
  const bridge = installBridge();
  const user = userEvent.setup();
  render(<CalendarView signedIn />);
  return { bridge, user };
}

const cell = (label: string) => screen.getByRole("button", { name: label });

async function openWithEvents(events: unknown[]) {
  const view = renderSignedIn();
  await answer(view.bridge, "calendar_events", events);
  return view;
}

describe("CalendarView month", () => {
  it("invites to sign in when signed out and loads nothing", async () => {
    const bridge = installBridge();
    const onSignIn = vi.fn();
    render(<CalendarView signedIn={false} onSignIn={onSignIn} />);
    expect(screen.getByText("Takvim Mirvak hesabınızla eşitlenir")).toBeTruthy();
    await userEvent.setup().click(screen.getByRole("button", { name: "Mirvak hesabıyla giriş yap" }));
    expect(onSignIn).toHaveBeenCalledOnce();
    expect(bridge.calls).toEqual([]);
  });

  it("shows today's month from Monday, asking for its 42 local days", async () => {
    const { bridge } = renderSignedIn();
    expect(bridge.next("calendar_events").args).toEqual(DECEMBER);
    expect(screen.getByRole("heading", { name: "Aralık 2026" })).toBeTruthy();
    expect(document.querySelector(".calendar-week")?.textContent).toBe("PZTSALÇARPERCUMCMTPAZ");
    const cells = document.querySelectorAll(".calendar-cell");
    expect(cells).toHaveLength(42);
    expect(cells[0].getAttribute("aria-label")).toBe("30 Kasım 2026 Pazartesi");
    expect(cells[41].getAttribute("aria-label")).toBe("10 Ocak 2027 Pazar");
    expect(cells[0].className).toContain("calendar-cell-outside");
    expect(cell("17 Aralık 2026 Perşembe").querySelector(".calendar-day-today")?.textContent).toBe("17");
  });

  it("places events on their local start day: times, all-day titles and the overflow", async () => {
    await openWithEvents([HEARING, ALL_DAY, ...BUSY_DAY]);
    expect(within(cell("3 Aralık 2026 Perşembe")).getByRole("button").textContent).toBe(
      "09:30 2024/187 duruşma",
    );
    // 21:00 UTC on the 7th is midnight of the 8th in Istanbul.
    expect(within(cell("8 Aralık 2026 Salı")).getByRole("button").textContent).toBe(
      "Adli tatil dönüşü",
    );
    const busy = cell("21 Aralık 2026 Pazartesi");
    expect(within(busy).getAllByRole("button").map((button) => button.textContent)).toEqual([
      "06:00 Olay 3",
      "07:00 Olay 4",
      "08:00 Olay 5",
    ]);
    expect(within(busy).getByText("+2 daha")).toBeTruthy();
  });

  it("moves by month, reloads on Bugün, and drops the answer of a month already left", async () => {
    const { bridge, user } = await openWithEvents([HEARING]);
    await user.click(screen.getByRole("button", { name: "Sonraki ay" }));
    expect(screen.getByRole("heading", { name: "Ocak 2027" })).toBeTruthy();
    const january = bridge.next("calendar_events");
    expect(january.args).toEqual(JANUARY);
    await user.click(screen.getByRole("button", { name: "Önceki ay" }));
    expect(bridge.next("calendar_events").args).toEqual(DECEMBER);
    await user.click(screen.getByRole("button", { name: "Bugün" }));
    const today = bridge.next("calendar_events");
    expect(today.args).toEqual(DECEMBER);
    today.resolve([ALL_DAY]);
    await settle();
    january.resolve([at(9, "Ocak olayı", "2026-12-31T09:00:00Z")]);
    await settle();
    expect(screen.queryByText(/Ocak olayı/)).toBeNull();
    expect(screen.getByText("Adli tatil dönüşü")).toBeTruthy();
  });

  it("keeps the last events with the core's text when a load fails", async () => {
    const { bridge, user } = await openWithEvents([HEARING]);
    await user.click(screen.getByRole("button", { name: "Bugün" }));
    await refuse(bridge, "calendar_events", "Oturumunuz sona erdi. Yeniden giriş yapın.");
    expect(screen.getByRole("alert").textContent).toBe("Oturumunuz sona erdi. Yeniden giriş yapın.");
    expect(screen.getByText("09:30 2024/187 duruşma")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Bugün" }));
    await answer(bridge, "calendar_events", []);
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("CalendarView event editor", () => {
  const dialog = () => screen.getByRole("dialog");
  const field = (name: string) => within(dialog()).getByLabelText(name) as HTMLInputElement;
  const saveButton = () => within(dialog()).getByRole("button", { name: "Kaydet" });

  it("opens a new event for the clicked day and saves it once however often Enter is pressed", async () => {
    const { bridge, user } = await openWithEvents([]);
    await user.click(cell("22 Aralık 2026 Salı"));
    expect(within(dialog()).getByRole("heading", { name: "Yeni olay" })).toBeTruthy();
    expect(document.activeElement).toBe(field("Başlık"));
    expect([field("Tarih").value, field("Başlangıç").value, field("Bitiş").value]).toEqual([
      "2026-12-22",
      "09:00",
      "10:00",
    ]);
    expect(saveButton().hasAttribute("disabled")).toBe(true);
    await user.type(field("Başlık"), "   {Enter}");
    expect(bridge.callsOf("calendar_save")).toEqual([]);

    await user.type(field("Başlık"), "Keşif");
    // Two Enters before a redraw, and one more after it.
    const form = field("Başlık").closest("form")!;
    act(() => {
      fireEvent.submit(form);
      fireEvent.submit(form);
    });
    await user.type(field("Yer"), "{Enter}");
    expect(bridge.callsOf("calendar_save")).toHaveLength(1);
    expect(saveButton().hasAttribute("disabled")).toBe(true);
    expect(bridge.next("calendar_save").args).toEqual({
      id: null,
      event: {
        title: "Keşif",
        description: null,
        location: null,
        color: null,
        startDate: "2026-12-22T06:00:00.000Z",
        endDate: "2026-12-22T07:00:00.000Z",
        isAllDay: false,
        reminders: [60],
      },
    });
  });

  it("closes and reloads after a save, and keeps the form with the core's text after a refusal", async () => {
    const { bridge, user } = await openWithEvents([]);
    await user.click(screen.getByRole("button", { name: "Yeni olay" }));
    expect(field("Tarih").value).toBe("2026-12-17");
    await user.type(field("Başlık"), "Duruşma");
    await user.click(within(dialog()).getByRole("switch", { name: "Tüm gün" }));
    expect(within(dialog()).queryByLabelText("Başlangıç")).toBeNull();
    await user.click(saveButton());
    await refuse(bridge, "calendar_save", "Bağlantı kurulamadı.");
    expect(within(dialog()).getByRole("alert").textContent).toBe("Bağlantı kurulamadı.");
    expect(field("Başlık").value).toBe("Duruşma");

    await user.click(saveButton());
    const saving = bridge.next("calendar_save");
    expect(saving.args.event).toMatchObject({
      startDate: "2026-12-16T21:00:00.000Z",
      endDate: "2026-12-17T20:59:00.000Z",
      isAllDay: true,
    });
    saving.resolve({ id: 11 });
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(bridge.next("calendar_events").args).toEqual(DECEMBER);
  });

  it("shows an unreadable date as an error and sends nothing", async () => {
    const { bridge, user } = await openWithEvents([]);
    await user.click(cell("22 Aralık 2026 Salı"));
    await user.type(field("Başlık"), "Keşif");
    await user.clear(field("Başlangıç"));
    await user.click(saveButton());
    expect(within(dialog()).getByRole("alert").textContent).toBe("Tarih ya da saat okunamadı.");
    expect(bridge.callsOf("calendar_save")).toEqual([]);
  });

  it("edits an event without a new form, keeps an unlisted reminder, and deletes it", async () => {
    const { bridge, user } = await openWithEvents([HEARING]);
    await user.click(screen.getByRole("button", { name: "09:30 2024/187 duruşma" }));
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
    expect(within(dialog()).getByRole("heading", { name: "Olayı düzenle" })).toBeTruthy();
    expect(field("Yer").value).toBe("Ankara Adliyesi");
    expect((within(dialog()).getByRole("combobox") as HTMLSelectElement).value).toBe("45");
    await user.click(saveButton());
    expect(bridge.callsOf("calendar_save").at(-1)?.args).toMatchObject({ id: 1, event: { reminders: [45] } });
    await refuse(bridge, "calendar_save", "Sunucu yanıt vermedi.");

    await user.selectOptions(within(dialog()).getByRole("combobox"), "Yok");
    await user.click(saveButton());
    expect(bridge.callsOf("calendar_save").at(-1)?.args).toMatchObject({ id: 1, event: { reminders: [] } });
    await refuse(bridge, "calendar_save", "Sunucu yanıt vermedi.");

    await user.click(within(dialog()).getByRole("button", { name: "Sil" }));
    expect(within(dialog()).getByRole("button", { name: "Sil" }).hasAttribute("disabled")).toBe(true);
    await answer(bridge, "calendar_delete", null);
    expect(bridge.callsOf("calendar_delete")[0].args).toEqual({ id: 1 });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(bridge.pendingNames()).toContain("calendar_events");
  });

  it("closes on Escape and drops the form; a cell opens with Enter", async () => {
    const { bridge, user } = await openWithEvents([]);
    await user.click(cell("22 Aralık 2026 Salı"));
    await user.type(field("Başlık"), "Keşif");
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    // A cell opens from the keyboard too.
    cell("23 Aralık 2026 Çarşamba").focus();
    await user.keyboard("{Enter}");
    expect(field("Başlık").value).toBe("");
    expect(field("Tarih").value).toBe("2026-12-23");
    expect(bridge.callsOf("calendar_save")).toEqual([]);
  });

  it("warns about personal data in the title and note after typing stops", async () => {
    const { bridge, user } = await openWithEvents([]);
    await user.click(cell("22 Aralık 2026 Salı"));
    await user.type(field("Başlık"), "Ayşe Yılmaz duruşması");
    expect(bridge.callsOf("masking_preview")).toEqual([]);
    await waitFor(() => expect(bridge.pendingNames()).toContain("masking_preview"));
    const stale = bridge.next("masking_preview");
    expect(stale.args).toEqual({ request: { conversationId: null, text: "Ayşe Yılmaz duruşması" } });
    // A check of a form that has changed since is dropped.
    await user.type(field("Not"), "Müvekkil");
    stale.resolve({
      masked: "[KISI_1] duruşması",
      replaced: 1,
      entries: [{ token: "[KISI_1]", real: "Ayşe Yılmaz", kind: "kisi", kindLabel: "Kişi" }],
    });
    await settle();
    expect(screen.queryByText(/Şu kişisel veriler görünüyor/)).toBeNull();

    await waitFor(() => expect(bridge.pendingNames()).toContain("masking_preview"));
    const check = bridge.next("masking_preview");
    expect(check.args).toEqual({
      request: { conversationId: null, text: "Ayşe Yılmaz duruşması\nMüvekkil" },
    });
    check.resolve({
      masked: "[KISI_1] duruşması\nMüvekkil",
      replaced: 1,
      entries: [
        { token: "[TCKN_1]", real: "10000000146", kind: "tckn", kindLabel: "TCKN" },
        { token: "[KISI_1]", real: "Ayşe Yılmaz", kind: "kisi", kindLabel: "Kişi" },
      ],
    });
    await settle();
    expect(within(dialog()).getByRole("status").textContent).toBe(
      "Takvim Mirvak hesabınızda maskelenmeden tutulur. Şu kişisel veriler görünüyor: " +
        "Ayşe Yılmaz. Yerine dosya/esas numarası yazmanız önerilir.",
    );
    // A warning never blocks the save.
    expect(saveButton().hasAttribute("disabled")).toBe(false);

    await user.clear(field("Başlık"));
    await user.clear(field("Not"));
    await waitFor(() => expect(within(dialog()).queryByRole("status")).toBeNull());
    expect(bridge.pendingNames()).toEqual([]);
  });
});
