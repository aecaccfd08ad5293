import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { DecisionsView } from "../../src/views/DecisionsView";
import { installBridge } from "../support/standInBridge";
import { answer, refuse, settle } from "../support/settle";

const TCKN = "10000000146";
const CLEAN = { masked: "kira tespit davası", replaced: 0, entries: [] };
const WITH_TCKN = {
  masked: "[TCKN_1] kira tespiti",
  replaced: 1,
  entries: [
    { token: "[TCKN_1]", real: TCKN, kind: "tckn", kindLabel: "TCKN" },
    // An entry of the conversation whose token is not in this text is not listed.
    { token: "[KISI_1]", real: "Ayşe Yılmaz", kind: "kisi", kindLabel: "Kişi" },
  ],
};
const RESULTS = {
  total: 3,
  results: [
    {
      kararId: "k-1",
      citationFormat: "Yargıtay 3. HD, E. 2020/1, K. 2021/5",
      fullText: "Kira tespit davasında hakkaniyet indirimi…",
      keywords: ["kira", "tespit", "hakkaniyet", "indirim", "emsal", "altıncı"],
    },
    { kararId: "k-2", fullText: "" },
    { citationFormat: "Kimliksiz karar" },
  ],
};
const DETAIL = {
  id: "k-1",
  citation: "Yargıtay 3. HD, E. 2020/1, K. 2021/5",
  text: "Dava kira tespiti istemine ilişkindir.\n\n    Girintili satır.",
};

function renderView() {
  const bridge = installBridge();
  const user = userEvent.setup();
  render(<DecisionsView signedIn />);
  const field = (name: string) => screen.getByRole("textbox", { name });
  const button = (name: string) => screen.queryByRole("button", { name });
  return { bridge, user, field, button };
}

describe("DecisionsView signed out", () => {
  it("invites to sign in, with the button only when sign-in can start", async () => {
    const onSignIn = vi.fn();
    const { rerender } = render(<DecisionsView signedIn={false} onSignIn={onSignIn} />);
    expect(screen.getByText("Emsal karar araması Mirvak hesabıyla çalışır")).toBeTruthy();
    await userEvent.setup().click(screen.getByRole("button", { name: "Mirvak hesabıyla giriş yap" }));
    expect(onSignIn).toHaveBeenCalledOnce();
    rerender(<DecisionsView signedIn={false} />);
    expect(screen.queryByRole("button", { name: "Mirvak hesabıyla giriş yap" })).toBeNull();
  });
});

describe("DecisionsView search", () => {
  it("neither checks nor searches a query shorter than three letters", async () => {
    const { bridge, user, field, button } = renderView();
    await user.type(field("Karar ara"), "  ab  {Enter}");
    expect(button("Ara")?.hasAttribute("disabled")).toBe(true);
    expect(bridge.calls).toEqual([]);
  });

  it("warns about personal data first and sends only the masked text when asked", async () => {
    const { bridge, user, field, button } = renderView();
    bridge.answer("masking_preview", WITH_TCKN);
    await user.type(field("Karar ara"), `${TCKN} kira tespiti`);
    await user.type(field("Başlangıç yılı"), "2015");
    await user.type(field("Bitiş yılı"), "20a6");
    await user.click(button("Ara")!);
    expect(bridge.callsOf("masking_preview")[0].args).toEqual({
      request: { conversationId: null, text: `${TCKN} kira tespiti` },
    });
    await settle();
    const warning = screen.getByRole("alert");
    expect(within(warning).getByText(`Sorguda kişisel veri var: ${TCKN}`)).toBeTruthy();
    expect(within(warning).getByText("[TCKN_1] kira tespiti")).toBeTruthy();
    expect(bridge.callsOf("decisions_search")).toEqual([]);

    // Düzenle leaves the query for editing and sends nothing.
    await user.click(button("Düzenle")!);
    expect(screen.queryByRole("alert")).toBeNull();
    expect((field("Karar ara") as HTMLInputElement).value).toBe(`${TCKN} kira tespiti`);
    expect(bridge.callsOf("decisions_search")).toEqual([]);

    await user.click(button("Ara")!);
    await settle();
    await user.click(button("Maskelenmiş hâliyle ara")!);
    expect(bridge.next("decisions_search").args).toEqual({
      query: "[TCKN_1] kira tespiti",
      fromYear: 2015,
      toYear: null,
    });
    expect(screen.queryByRole("alert")).toBeNull();
    expect(button("Aranıyor…")?.hasAttribute("disabled")).toBe(true);
  });

  it.each([
    ["2015", "2026", 2015, 2026],
    ["99", "", null, null],
    ["0999", "20266", 999, 2026],
  ])("sends the years %s and %s as %s and %s", async (from, to, fromYear, toYear) => {
    const { bridge, user, field, button } = renderView();
    bridge.answer("masking_preview", CLEAN);
    await user.type(field("Karar ara"), "kira tespit davası");
    await user.type(field("Başlangıç yılı"), from);
    if (to) await user.type(field("Bitiş yılı"), to);
    await user.click(button("Ara")!);
    await settle();
    expect(bridge.next("decisions_search").args).toEqual({
      query: "kira tespit davası",
      fromYear,
      toYear,
    });
  });

  it("lists the rows as received and says so when there are none", async () => {
    const { bridge, user, field } = renderView();
    bridge.answer("masking_preview", CLEAN);
    await user.type(field("Karar ara"), "kira tespit davası{Enter}");
    await answer(bridge, "decisions_search", RESULTS);
    const rows = within(screen.getByRole("list", { name: "Sonuçlar" })).getAllByRole("button");
    expect(rows.map((row) => row.querySelector(".decision-row-citation")?.textContent)).toEqual([
      "Yargıtay 3. HD, E. 2020/1, K. 2021/5",
      "Karar",
      "Kimliksiz karar",
    ]);
    expect(rows[0].querySelectorAll(".decision-keyword")).toHaveLength(5);
    expect(rows[1].querySelector(".decision-row-excerpt")).toBeNull();
    expect(rows[1].querySelector(".decision-row-keywords")).toBeNull();

    await user.type(field("Karar ara"), "{Enter}");
    await answer(bridge, "decisions_search", { total: 0 });
    expect(screen.getByText("Sonuç bulunamadı.")).toBeTruthy();
  });

  it("shows a failed masking check and sends nothing", async () => {
    const { bridge, user, field } = renderView();
    bridge.refuse("masking_preview", "Kasa kilitli. Önce kasayı açın.");
    await user.type(field("Karar ara"), `${TCKN} kira tespiti{Enter}`);
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("Kasa kilitli. Önce kasayı açın.");
    expect(bridge.callsOf("decisions_search")).toEqual([]);
  });

  it("drops the answer of an older submit that arrives after a newer one", async () => {
    const { bridge, user, field } = renderView();
    await user.type(field("Karar ara"), "kira tespiti{Enter}");
    await user.clear(field("Karar ara"));
    await user.type(field("Karar ara"), "tahliye davası{Enter}");
    const older = bridge.next("masking_preview");
    await answer(bridge, "masking_preview", { masked: "tahliye davası", replaced: 0, entries: [] });
    older.resolve({ masked: "kira tespiti", replaced: 0, entries: [] });
    await settle();
    expect(bridge.callsOf("decisions_search").map((call) => call.args.query)).toEqual([
      "tahliye davası",
    ]);
  });

  it("keeps the previous rows after a failed search and shows the core's text", async () => {
    const { bridge, user, field } = renderView();
    bridge.answer("masking_preview", CLEAN);
    await user.type(field("Karar ara"), "kira tespit davası{Enter}");
    await answer(bridge, "decisions_search", RESULTS);
    await user.type(field("Karar ara"), "{Enter}");
    await refuse(bridge, "decisions_search", "Oturum süresi doldu. Yeniden giriş yapın.");
    expect(screen.getByRole("alert").textContent).toBe("Oturum süresi doldu. Yeniden giriş yapın.");
    expect(screen.getAllByText("Kimliksiz karar")).toHaveLength(1);
    expect(screen.getByRole("button", { name: "Ara" }).hasAttribute("disabled")).toBe(false);
  });
});

describe("DecisionsView reading a decision", () => {
  async function withResults() {
    const view = renderView();
    view.bridge.answer("masking_preview", CLEAN);
    await view.user.type(view.field("Karar ara"), "kira tespit davası{Enter}");
    await answer(view.bridge, "decisions_search", RESULTS);
    const rows = within(screen.getByRole("list", { name: "Sonuçlar" })).getAllByRole("button");
    return { ...view, rows };
  }

  it("asks for the row's decision, and a row without an id asks nothing", async () => {
    const { bridge, user, rows } = await withResults();
    expect(screen.getByText("Bir karar seçin.")).toBeTruthy();
    await user.click(rows[2]);
    expect(bridge.callsOf("decision_detail")).toEqual([]);
    await user.click(rows[0]);
    expect(bridge.next("decision_detail").args).toEqual({ id: "k-1" });
    // Nothing changes until the answer arrives.
    expect(screen.getByText("Bir karar seçin.")).toBeTruthy();
  });

  it("shows the decision, keeps it after a failed open, and hides it on a new search", async () => {
    const { bridge, user, field, rows } = await withResults();
    await user.click(rows[0]);
    await answer(bridge, "decision_detail", DETAIL);
    expect(screen.getByRole("heading", { name: DETAIL.citation })).toBeTruthy();
    expect(document.querySelector(".decisions-text")?.textContent).toBe(DETAIL.text);
    expect(rows[0].className).toContain("decision-row-shown");

    await user.click(rows[1]);
    await refuse(bridge, "decision_detail", "Bağlantı kurulamadı.");
    expect(screen.getByRole("alert").textContent).toBe("Bağlantı kurulamadı.");
    expect(screen.getByRole("heading", { name: DETAIL.citation })).toBeTruthy();

    await user.type(field("Karar ara"), "{Enter}");
    expect(screen.getByText("Bir karar seçin.")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows the decision opened last, whatever order the answers come in", async () => {
    const { bridge, user, rows } = await withResults();
    await user.click(rows[0]);
    await user.click(rows[1]);
    const first = bridge.next("decision_detail");
    await answer(bridge, "decision_detail", { id: "k-2", citation: "İkinci", text: "b" });
    first.resolve(DETAIL);
    await settle();
    expect(screen.getByRole("heading", { name: "İkinci" })).toBeTruthy();
  });

  it("copies the citation and confirms it for 1.6 seconds", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { bridge, rows } = await withResults();
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
    // A refused write is not reported.
    const writeText = vi.fn(() => Promise.reject(new Error("izin yok")));
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    await user.click(rows[0]);
    await answer(bridge, "decision_detail", DETAIL);
    await user.click(screen.getByRole("button", { name: "Atıfı kopyala" }));
    expect(writeText).toHaveBeenCalledWith(DETAIL.citation);
    expect(screen.getByRole("button", { name: "Kopyalandı" })).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(1500));
    expect(screen.getByRole("button", { name: "Kopyalandı" })).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(200));
    expect(screen.getByRole("button", { name: "Atıfı kopyala" })).toBeTruthy();
  });
});
