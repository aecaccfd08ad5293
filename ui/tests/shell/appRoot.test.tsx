import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it } from "vitest";
import type { AccountProfile, VaultStatus } from "../../src/bridge/types";
import { AppRoot } from "../../src/shell/AppRoot";
import { installBridge, type StandInBridge } from "../support/standInBridge";
import { OPEN_VAULT } from "../support/vaultStatus";

const CLOSED = { keyInKeychain: false, unopenedCopy: false, restoredToKeychain: false };
const NO_VAULT: VaultStatus = { exists: false, unlocked: false, mode: null, path: "/veri/vault.db", ...CLOSED };
const LOCKED_KEYCHAIN: VaultStatus = { exists: true, unlocked: false, mode: "keychain", path: "/veri/vault.db", ...CLOSED };
const SIGNED_OUT = { signedIn: false, profile: null };

const PROFILE: AccountProfile = {
  name: "Ayşe Yılmaz",
  email: "ayse@buro.example",
  initials: "AY",
  plan: "Profesyonel",
  period: "Aylık",
  renewsAt: null,
  quotas: [
    { id: "sohbet", label: "Sohbet", used: 50, limit: 100 },
    { id: "dilekce", label: "Dilekçe", used: 8, limit: 10 },
    { id: "inceleme", label: "İnceleme", used: 7, limit: 10 },
    { id: "karar", label: "Karar arama", used: 3, limit: null },
  ],
};

// The vault-side reads the open shell makes, answered empty.
function answerOpenVaultReads(bridge: StandInBridge) {
  bridge
    .answer("vault_prefs_get", { autoLockMinutes: 0 })
    .answer("conversation_list", [])
    .answer("files_list", [])
    .answer("documents_list", [])
    .answer("masking_settings_get", { enabled: true, rules: {}, askBeforeSend: true })
    .answer("dictionary_list", [])
    .answer("chat_status", false)
    .answer("plugin:app|version", "0.1.4")
    .answer("plugin:updater|check", null);
}

async function settle() {
  for (let i = 0; i < 5; i++) {
    await act(async () => {
      await Promise.resolve();
    });
  }
}

describe("the screen that fills the window", () => {
  let bridge: StandInBridge;
  beforeEach(() => {
    bridge = installBridge();
    answerOpenVaultReads(bridge);
  });

  it("reads the account before offering the sign-in of a first run, and shows its failure there", async () => {
    bridge.answer("vault_status", NO_VAULT);
    render(<AppRoot />);
    await settle();
    expect(screen.getByText("Hesap durumu okunuyor…")).toBeTruthy();
    await act(async () => bridge.next("account_status").reject("Sunucuya ulaşılamadı: zaman aşımı"));
    expect(screen.getByRole("heading", { name: "Kasanıza giriş yapın" })).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toBe("Sunucuya ulaşılamadı: zaman aşımı");

    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Şimdilik giriş yapmadan devam et" }));
    expect(screen.getByRole("heading", { name: "Kasanızı oluşturun" })).toBeTruthy();
  });

  it("shows the vault's status failure alone", async () => {
    bridge.refuse("vault_status", "Dosya hatası: izin yok").answer("account_status", SIGNED_OUT);
    render(<AppRoot />);
    await settle();
    expect(screen.getByText("Dosya hatası: izin yok")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("opens a key-chain vault straight into the shell, and a lock asks again without unlocking", async () => {
    let status = LOCKED_KEYCHAIN;
    bridge
      .answer("account_status", SIGNED_OUT)
      .answer("vault_status", () => status)
      .answer("vault_unlock", () => {
        status = OPEN_VAULT;
        return null;
      })
      .answer("vault_lock", () => {
        status = LOCKED_KEYCHAIN;
        return null;
      });
    render(<AppRoot />);
    await settle();
    expect(screen.getByText("KASA AÇIK")).toBeTruthy();
    expect(bridge.callsOf("vault_unlock")).toHaveLength(1);

    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Hesap menüsü" }));
    await user.click(screen.getByRole("menuitem", { name: "Kasayı kilitle" }));
    await settle();
    expect(screen.getByRole("heading", { name: "Kasa kilitli" })).toBeTruthy();
    expect(bridge.callsOf("vault_unlock")).toHaveLength(1);
    // The sign-in screen belongs to the first run only.
    expect(screen.queryByText("Kasanıza giriş yapın")).toBeNull();
  });

  it("lets a browser sign-in started in the shell fill the window until it is cancelled", async () => {
    bridge.answer("vault_status", OPEN_VAULT).answer("account_status", SIGNED_OUT).answer("account_login_cancel", null);
    render(<AppRoot />);
    await settle();
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Karar" }));
    await user.click(screen.getByRole("button", { name: "Hesap menüsü" }));
    await user.click(screen.getByRole("menuitem", { name: "Mirvak hesabıyla giriş yap" }));
    await act(async () => bridge.next("account_login_begin").resolve({ url: "https://web.example/auth/desktop?state=1" }));
    expect(screen.getByRole("heading", { name: "Tarayıcınızda oturum açın" })).toBeTruthy();
    expect(screen.queryByText("KASA AÇIK")).toBeNull();

    await user.click(screen.getByRole("button", { name: "Vazgeç" }));
    await act(async () => bridge.next("account_login_wait").reject("giriş iptal edildi"));
    expect(screen.getByText("KASA AÇIK")).toBeTruthy();
    expect(screen.queryByText("giriş iptal edildi")).toBeNull();
    // The shell starts afresh on the chat view.
    expect(screen.getByRole("button", { name: "Sohbet" }).getAttribute("aria-current")).toBe("page");
  });
});

describe("the unlock screen of a restored copy", () => {
  const offer = "Başka bir yedek seç ya da yeni kasa oluştur";

  it.each([
    ["a copy never opened: offered", true, true],
    ["a vault opened before, without a key record: not offered", false, false],
  ])("%s", async (_, unopenedCopy, offered) => {
    installBridge()
      .answer("account_status", SIGNED_OUT)
      .answer("vault_status", { ...LOCKED_KEYCHAIN, mode: null, unopenedCopy });
    render(<AppRoot />);
    await settle();
    expect(screen.getByText(/Kasa anahtarı bu cihazda bulunamadı\./)).toBeTruthy();
    expect(screen.queryByRole("button", { name: offer }) !== null).toBe(offered);
  });
});

describe("the notice after a restored copy's first unlock", () => {
  const notice = /Geri yüklenen kasa artık ana parola sormuyor/;

  it("is shown only when the core says the copy was put into key-chain mode", async () => {
    const bridge = installBridge();
    answerOpenVaultReads(bridge);
    bridge.answer("vault_status", OPEN_VAULT).answer("account_status", SIGNED_OUT);
    render(<AppRoot />);
    await settle();
    expect(screen.getByText("KASA AÇIK")).toBeTruthy();
    expect(screen.queryByText(notice)).toBeNull();
  });

  it.each([
    ["“Parola koy” leads to the vault settings", "Parola koy", true],
    ["“Tamam” only closes it", "Tamam", false],
  ])("%s, and it goes", async (_, button, settingsOpen) => {
    const bridge = installBridge();
    answerOpenVaultReads(bridge);
    bridge.answer("vault_status", { ...OPEN_VAULT, restoredToKeychain: true }).answer("account_status", SIGNED_OUT);
    render(<AppRoot />);
    await settle();
    const shown = screen.getByRole("status");
    expect(shown.textContent).toMatch(notice);
    expect(shown.textContent).toContain("Ayarlar › Kasa bölümünde “Parola koy”");
    await userEvent.setup().click(within(shown).getByRole("button", { name: button }));
    await settle();
    expect(screen.queryByText(notice)).toBeNull();
    expect(screen.queryByRole("heading", { name: "Kasa" }) !== null).toBe(settingsOpen);
  });
});

describe("the error banner", () => {
  it("shows why a lock failed, after the status was read again", async () => {
    const bridge = installBridge();
    answerOpenVaultReads(bridge);
    bridge.answer("vault_status", OPEN_VAULT).answer("account_status", SIGNED_OUT).refuse("vault_lock", "kilit");
    const view = render(<AppRoot />);
    await settle();
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Hesap menüsü" }));
    await user.click(screen.getByRole("menuitem", { name: "Kasayı kilitle" }));
    await settle();
    expect(bridge.callsOf("vault_status").length).toBeGreaterThan(1);
    expect(screen.getByText("KASA AÇIK")).toBeTruthy();
    expect(view.container.querySelector(".error-banner")?.textContent).toBe("kilit");
  });

  it("shows the first hook error present: the chat's before the account's", async () => {
    const bridge = installBridge();
    answerOpenVaultReads(bridge);
    bridge
      .answer("vault_status", OPEN_VAULT)
      .refuse("account_status", "Sunucuya ulaşılamadı: bağlantı reddedildi")
      .refuse("conversation_list", "Veritabanı hatası: disk I/O error");
    const view = render(<AppRoot />);
    await settle();
    const banner = () => view.container.querySelector(".error-banner")?.textContent;
    expect(banner()).toBe("Veritabanı hatası: disk I/O error");
  });
});

describe("the account menu", () => {
  let bridge: StandInBridge;
  beforeEach(() => {
    bridge = installBridge();
    answerOpenVaultReads(bridge);
    bridge.answer("vault_status", OPEN_VAULT);
  });

  it("shows the plan and the two quotas, toned by how much is used", async () => {
    bridge.answer("account_status", { signedIn: true, profile: PROFILE });
    render(<AppRoot />);
    await settle();
    const user = userEvent.setup();
    const avatar = screen.getByRole("button", { name: "Hesap menüsü" });
    expect(avatar.textContent).toBe("AY");
    await user.click(avatar);
    expect(avatar.getAttribute("aria-expanded")).toBe("true");
    const menu = screen.getByRole("menu");
    expect(within(menu).getByText("Ayşe Yılmaz")).toBeTruthy();
    expect(within(menu).getByText("PROFESYONEL · AYLIK")).toBeTruthy();
    const counts = [...menu.querySelectorAll(".account-menu-quota-count")].map((el) => [
      el.textContent,
      el.classList.contains("near-limit"),
    ]);
    expect(counts).toEqual([
      ["8 / 10", true],
      ["7 / 10", false],
    ]);
    expect(within(menu).queryByText("Sohbet")).toBeNull();

    await user.click(within(menu).getByRole("menuitem", { name: "Kullanım ve limitler" }));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(screen.getByText("Kullanım ve Limitler")).toBeTruthy();
    // Escape is for dialogs; only the backdrop closes the settings.
    await user.keyboard("{Escape}");
    expect(screen.getByText("Kullanım ve Limitler")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Ayarları kapat" }));
    expect(screen.queryByText("Kullanım ve Limitler")).toBeNull();
  });

  it("shows the offline account while signed in without a profile", async () => {
    bridge.answer("account_status", { signedIn: true, profile: null });
    render(<AppRoot />);
    await settle();
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Hesap menüsü" }));
    const menu = screen.getByRole("menu");
    expect(within(menu).getByText("Mirvak hesabı")).toBeTruthy();
    expect(within(menu).getByText("Hesap bilgisi alınamadı — çevrimdışı")).toBeTruthy();
    expect(within(menu).getByText("PAKET YOK")).toBeTruthy();
    expect(menu.querySelectorAll(".account-menu-quota")).toHaveLength(0);
    expect(screen.getByRole("button", { name: "Hesap menüsü" }).querySelector("svg")).toBeTruthy();
  });
});
