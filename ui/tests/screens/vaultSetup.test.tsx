import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { VaultSetupScreen, type VaultSetupScreenProps } from "../../src/screens/VaultSetupScreen";

function setUp(change: Partial<VaultSetupScreenProps> = {}) {
  const props: VaultSetupScreenProps = {
    path: "/ev/.local/share/ai.mirvak.desktop/vault.db",
    busy: false,
    error: null,
    recoveryPhrase: null,
    onCreate: vi.fn(async () => undefined),
    onRestore: vi.fn(async () => undefined),
    onFinish: vi.fn(),
    ...change,
  };
  const view = render(<VaultSetupScreen {...props} />);
  return { props, view, user: userEvent.setup() };
}

const createButton = () => screen.getByRole("button", { name: "Kasayı oluştur ve başla" });
const first = () => screen.getByPlaceholderText("Ana parola (en az 8 karakter)");
const second = () => screen.getByPlaceholderText("Parolayı tekrar yazın");
const TOO_SHORT = "Parola en az 8 karakter olmalı.";
const DIFFER = "Parolalar eşleşmiyor.";

describe("vault set-up screen", () => {
  it("checks the master password as it is typed", async () => {
    const cases: { label: string; first: string; second: string; lines: string[]; enabled: boolean }[] = [
      { label: "nothing typed", first: "", second: "", lines: [], enabled: false },
      { label: "7 characters twice", first: "abcdefg", second: "abcdefg", lines: [TOO_SHORT], enabled: false },
      { label: "8 characters, second empty", first: "abcdefgh", second: "", lines: [DIFFER], enabled: false },
      { label: "short and different", first: "abc", second: "abd", lines: [TOO_SHORT, DIFFER], enabled: false },
      { label: "exactly 8 characters twice", first: "abcdefgh", second: "abcdefgh", lines: [], enabled: true },
      // Lengths count characters as the core does: four characters of two UTF-16 units each
      // are four, not eight; eight of them are enough.
      { label: "four astral characters", first: "𝒜𝒜𝒜𝒜", second: "𝒜𝒜𝒜𝒜", lines: [TOO_SHORT], enabled: false },
      { label: "four emoji", first: "😀😀😀😀", second: "😀😀😀😀", lines: [TOO_SHORT], enabled: false },
      { label: "eight astral characters", first: "𝒜".repeat(8), second: "𝒜".repeat(8), lines: [], enabled: true },
    ];
    const { user, view } = setUp();
    await user.click(screen.getByRole("switch", { name: "Ek ana parola" }));
    for (const c of cases) {
      await user.clear(first());
      await user.clear(second());
      if (c.first) await user.type(first(), c.first);
      if (c.second) await user.type(second(), c.second);
      const shown = [TOO_SHORT, DIFFER].filter((line) => view.queryByText(line));
      expect(shown, c.label).toEqual(c.lines);
      expect(createButton().hasAttribute("disabled"), c.label).toBe(!c.enabled);
    }
  });

  it("creates without a password once the switch is off, keeping the typed texts", async () => {
    const { user, props } = setUp();
    const toggle = screen.getByRole("switch", { name: "Ek ana parola" });
    await user.click(toggle);
    await user.type(first(), "abcdefg");
    expect(createButton().hasAttribute("disabled")).toBe(true);
    await user.click(toggle);
    expect(screen.getByText("Anahtar işletim sisteminin anahtar zincirinde")).toBeTruthy();
    await user.click(createButton());
    expect(props.onCreate).toHaveBeenCalledWith(null);
    await user.click(toggle);
    expect((first() as HTMLInputElement).value).toBe("abcdefg");
    expect(screen.getByText("Anahtar ana parolayla sarılır")).toBeTruthy();
  });

  it("sends the password typed twice", async () => {
    const { user, props } = setUp();
    await user.click(screen.getByRole("switch", { name: "Ek ana parola" }));
    await user.type(first(), "gizli parola ");
    await user.type(second(), "gizli parola ");
    await user.click(createButton());
    expect(props.onCreate).toHaveBeenCalledWith("gizli parola ");
  });

  it("shows the busy label, the core's error, and the path or its stand-in", () => {
    const { view } = setUp({ busy: true, error: "Kasa zaten var." });
    const busyButton = screen.getByRole("button", { name: "Kasa oluşturuluyor…" });
    expect(busyButton.hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("button", { name: "Yedekten geri yükle" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("alert").textContent).toBe("Kasa zaten var.");
    expect(screen.getByText("/ev/.local/share/ai.mirvak.desktop/vault.db")).toBeTruthy();
    view.rerender(
      <VaultSetupScreen
        path=""
        busy={false}
        error={null}
        recoveryPhrase={null}
        onCreate={vi.fn()}
        onRestore={vi.fn()}
        onFinish={vi.fn()}
      />,
    );
    expect(screen.getByText("Uygulama veri klasörü")).toBeTruthy();
  });

  it("ignores a second create while the first still runs", async () => {
    let finish = () => {};
    const onCreate = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const { user } = setUp({ onCreate });
    await user.dblClick(createButton());
    expect(onCreate).toHaveBeenCalledTimes(1);
    finish();
  });
});

describe("recovery phrase screen", () => {
  const words = "abandon ability able about above absent absorb abstract absurd abuse access accident".split(" ");

  it("lists the twelve words in order and opens only while the box is ticked", async () => {
    const { user, props } = setUp({ recoveryPhrase: words });
    const items = screen.getAllByRole("listitem").map((item) => item.textContent);
    expect(items).toEqual(words.map((word, i) => `${i + 1}${word}`));
    const open = screen.getByRole("button", { name: "Kasayı aç" });
    expect(open.hasAttribute("disabled")).toBe(true);
    const box = screen.getByLabelText("Kurtarma ifadesini güvenli bir yere yazdım.");
    await user.click(box);
    expect(open.hasAttribute("disabled")).toBe(false);
    await user.click(box);
    expect(open.hasAttribute("disabled")).toBe(true);
    await user.click(screen.getByText("Kurtarma ifadesini güvenli bir yere yazdım."));
    await user.click(open);
    expect(props.onFinish).toHaveBeenCalledTimes(1);
  });

  it("copies the words joined by single spaces", async () => {
    const { user } = setUp({ recoveryPhrase: words });
    await user.click(screen.getByRole("button", { name: "Panoya kopyala" }));
    expect(await navigator.clipboard.readText()).toBe(words.join(" "));
    expect(screen.getByRole("button", { name: "Kopyalandı" })).toBeTruthy();
  });

  it("says it copied for 1.6 s after each click", async () => {
    vi.useFakeTimers();
    setUp({ recoveryPhrase: words });
    fireEvent.click(screen.getByRole("button", { name: "Panoya kopyala" }));
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    // A second copy starts the 1.6 s afresh.
    fireEvent.click(screen.getByRole("button", { name: "Kopyalandı" }));
    await act(() => vi.advanceTimersByTimeAsync(1_599));
    expect(screen.queryByRole("button", { name: "Kopyalandı" })).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(screen.getByRole("button", { name: "Panoya kopyala" })).toBeTruthy();
});
});
