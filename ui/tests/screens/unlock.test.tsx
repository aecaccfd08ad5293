import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { BrowserWaitScreen } from "../../src/screens/BrowserWaitScreen";
import { UnlockScreen, type UnlockScreenProps } from "../../src/screens/UnlockScreen";

function showUnlock(change: Partial<UnlockScreenProps> = {}) {
  const props: UnlockScreenProps = {
    mode: "password",
    keychainError: null,
    busy: false,
    error: null,
    onKeychain: vi.fn(async () => undefined),
    onPassword: vi.fn(async () => undefined),
    onPhrase: vi.fn(async () => undefined),
    ...change,
  };
  const view = render(<UnlockScreen {...props} />);
  return { props, view, user: userEvent.setup() };
}

const openButton = () => screen.getByRole("button", { name: "Kasayı aç" });
const passwordField = () => screen.getByPlaceholderText("Ana parola");
const phraseField = () => screen.getByPlaceholderText("on iki kelimeyi boşlukla ayırarak yazın");

describe("unlock screen", () => {
  it("opens on the form its key mode asks for", () => {
    const cases: { label: string; props: Partial<UnlockScreenProps>; heading: string; field: string | null; link: string | null }[] = [
      { label: "key chain", props: { mode: "keychain" }, heading: "Kasa kilitli", field: null, link: "Kurtarma ifadesiyle aç" },
      { label: "key chain that failed at start", props: { mode: "keychain", keychainError: "depoya ulaşılamadı" }, heading: "Kasanızı açın", field: "on iki kelimeyi boşlukla ayırarak yazın", link: null },
      { label: "password", props: { mode: "password" }, heading: "Kasanızı açın", field: "Ana parola", link: "Parolamı unuttum — kurtarma ifadesi" },
      { label: "no key record (after a restore)", props: { mode: null }, heading: "Kasanızı açın", field: "on iki kelimeyi boşlukla ayırarak yazın", link: null },
    ];
    for (const c of cases) {
      const { view } = showUnlock(c.props);
      expect(screen.getByRole("heading").textContent, c.label).toBe(c.heading);
      if (c.field) expect(screen.getByPlaceholderText(c.field), c.label).toBeTruthy();
      const links = ["Kurtarma ifadesiyle aç", "Parolamı unuttum — kurtarma ifadesi", "Parolayla aç"].filter(
        (name) => screen.queryByRole("button", { name }),
      );
      expect(links, c.label).toEqual(c.link ? [c.link] : []);
      // A start-up failure of the key chain shows no text.
      expect(screen.queryByRole("alert"), c.label).toBeNull();
      view.unmount();
    }
  });

  it("tells above the phrase field why it is asked for, never claiming a key is missing when the store failed", async () => {
    const unreachable = "Kasa anahtarı bu cihazın anahtar deposundan alınamadı: depoya ulaşılamadı.";
    const missing = /^Kasa anahtarı bu cihazda bulunamadı\./;
    const chosen = "12 kelimelik kurtarma ifadenizi girerek kasayı açabilirsiniz.";
    const cases: { label: string; props: Partial<UnlockScreenProps>; choose?: string; lead: string | RegExp }[] = [
      { label: "the store failed: the core's words", props: { mode: "keychain", keychainError: unreachable }, lead: unreachable },
      { label: "no key record", props: { mode: null }, lead: missing },
      { label: "phrase chosen over the key chain", props: { mode: "keychain" }, choose: "Kurtarma ifadesiyle aç", lead: chosen },
      { label: "phrase chosen over the password", props: { mode: "password" }, choose: "Parolamı unuttum — kurtarma ifadesi", lead: chosen },
    ];
    for (const c of cases) {
      const { view, user } = showUnlock(c.props);
      if (c.choose) await user.click(screen.getByRole("button", { name: c.choose }));
      const lead = view.container.querySelector(".screen-text")?.textContent ?? "";
      if (typeof c.lead === "string") expect(lead, c.label).toBe(c.lead);
      else expect(lead, c.label).toMatch(c.lead);
      expect(screen.queryByRole("alert"), c.label).toBeNull();
      view.unmount();
    }
  });

  it("leaves the key-chain form for the phrase for good", async () => {
    const { user, props } = showUnlock({ mode: "keychain" });
    await user.click(openButton());
    expect(props.onKeychain).toHaveBeenCalledTimes(1);
    await user.click(screen.getByRole("button", { name: "Kurtarma ifadesiyle aç" }));
    expect(phraseField()).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Parolayla aç" })).toBeNull();
  });

  it("sends the phrase trimmed and keeps white space alone from being sent", async () => {
    const { user, props } = showUnlock({ mode: null });
    await user.type(phraseField(), "   ");
    expect(openButton().hasAttribute("disabled")).toBe(true);
    await user.type(phraseField(), "abandon ability  ");
    await user.click(openButton());
    expect(props.onPhrase).toHaveBeenCalledWith("abandon ability");
  });

  it("sends the password as typed, by button or Enter, and Enter on an empty field does nothing", async () => {
    const { user, props } = showUnlock();
    expect(document.activeElement).toBe(passwordField());
    await user.keyboard("{Enter}");
    expect(props.onPassword).not.toHaveBeenCalled();
    expect(openButton().hasAttribute("disabled")).toBe(true);
    await user.type(passwordField(), " parola sonu boşluk {Enter}");
    expect(props.onPassword).toHaveBeenLastCalledWith(" parola sonu boşluk ");
    await user.click(openButton());
    expect(props.onPassword).toHaveBeenCalledTimes(2);
  });

  it("ignores Enter while an unlock is still running", async () => {
    let answer = () => {};
    const onPassword = vi.fn(() => new Promise<void>((resolve) => (answer = resolve)));
    const { user, view, props } = showUnlock({ onPassword });
    await user.type(passwordField(), "parola123{Enter}{Enter}");
    expect(onPassword).toHaveBeenCalledTimes(1);
    // Once the hook says busy, Enter stays ignored too.
    view.rerender(<UnlockScreen {...props} onPassword={onPassword} busy />);
    await user.keyboard("{Enter}");
    expect(onPassword).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("button", { name: "Açılıyor…" }).hasAttribute("disabled")).toBe(true);
    await act(async () => answer());
    view.rerender(<UnlockScreen {...props} onPassword={onPassword} busy={false} />);
    await user.keyboard("{Enter}");
    expect(onPassword).toHaveBeenCalledTimes(2);
  });

  it("flips between password and phrase keeping both texts, and shows the core's message", async () => {
    const { user, view, props } = showUnlock();
    await user.type(passwordField(), "yanlis-parola");
    await user.click(screen.getByRole("button", { name: "Parolamı unuttum — kurtarma ifadesi" }));
    await user.type(phraseField(), "kelime");
    await user.click(screen.getByRole("button", { name: "Parolayla aç" }));
    expect((passwordField() as HTMLInputElement).value).toBe("yanlis-parola");
    await user.click(screen.getByRole("button", { name: "Parolamı unuttum — kurtarma ifadesi" }));
    expect((phraseField() as HTMLTextAreaElement).value).toBe("kelime");
    view.rerender(<UnlockScreen {...props} error="Kasa açılamadı — anahtar veya parola hatalı." />);
    expect(screen.getByRole("alert").textContent).toBe("Kasa açılamadı — anahtar veya parola hatalı.");
  });
});

describe("unlock screen of a restored copy", () => {
  const offer = "Başka bir yedek seç ya da yeni kasa oluştur";

  it("is offered only when a way back is given, and asks once before removing", async () => {
    showUnlock({ mode: null }).view.unmount();
    expect(screen.queryByRole("button", { name: offer })).toBeNull();

    const onDiscard = vi.fn(async () => "Dosya hatası: izin yok" as string | null);
    const { user } = showUnlock({ mode: null, onDiscard });
    await user.click(screen.getByRole("button", { name: offer }));
    const dialog = screen.getByRole("dialog", { name: "Geri yüklenen kasa kaldırılsın mı?" });
    expect(dialog.textContent).toContain("Bu bilgisayara geri yüklenen kasa kopyası silinir.");
    expect(dialog.textContent).toContain("Seçtiğiniz yedek dosyası olduğu gibi kalır.");
    await user.click(screen.getByRole("button", { name: "Vazgeç" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(onDiscard).not.toHaveBeenCalled();

    // A refusal stays in the dialog, word for word.
    await user.click(screen.getByRole("button", { name: offer }));
    await user.click(screen.getByRole("button", { name: "Kopyayı kaldır" }));
    expect(onDiscard).toHaveBeenCalledOnce();
    expect(screen.getByRole("alert").textContent).toBe("Dosya hatası: izin yok");
    expect(screen.getByRole("button", { name: "Kopyayı kaldır" }).hasAttribute("disabled")).toBe(false);
  });
});

describe("browser wait screen", () => {
  it("shows the address without scheme and query and copies it whole", async () => {
    const url = "https://app.mirvak.example/auth/desktop?challenge=abc&redirect_uri=http%3A%2F%2F127.0.0.1%3A5000%2Fcallback&state=xyz";
    const onCancel = vi.fn();
    const onReopen = vi.fn();
    render(<BrowserWaitScreen loginUrl={url} error={null} onCancel={onCancel} onReopen={onReopen} />);
    const user = userEvent.setup();
    expect(screen.getByText("app.mirvak.example/auth/desktop")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Kopyala" }));
    expect(await navigator.clipboard.readText()).toBe(url);
    expect(screen.getByRole("button", { name: "Kopyalandı" })).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Vazgeç" }));
    await user.click(screen.getByRole("button", { name: "Tarayıcıyı yeniden aç" }));
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onReopen).toHaveBeenCalledTimes(1);
  });
});
