import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import type { MaskingSettings, QuotaItem } from "../../src/bridge/types";
import { OFFLINE_ACCOUNT, type AccountView } from "../../src/models/accountView";
import { useMaskingSettings } from "../../src/hooks/useMaskingSettings";
import { settingsSections, type SettingsSection } from "../../src/models/settingsSection";
import { fullestQuota } from "../../src/settings/UsageSection";
import type { VaultPanel } from "../../src/settings/VaultSection";
import { SettingsOverlay, type SettingsOverlayProps } from "../../src/settings/SettingsOverlay";
import { installBridge } from "../support/standInBridge";
import { settle } from "../support/settle";

const STORED: MaskingSettings = {
  enabled: true,
  askBeforeSend: true,
  rules: { tckn: true, vkn: false, tel: true, esas: true, kisi: true, kurum: true, adres: false },
};

const ACCOUNT: AccountView = {
  name: "Ayşe Yılmaz",
  email: "ayse@buro.example",
  initials: "AY",
  plan: "Profesyonel",
  period: "Aylık",
  renewal: "14 Eylül 2025 tarihinde yenilenir",
  renewalShort: "14 Eylül tarihinde yenilenir",
};

function vaultPanel(change: Partial<VaultPanel> = {}): VaultPanel {
  return {
    mode: "keychain",
    keyInKeychain: true,
    path: "/home/avukat/.local/share/mirvak/vault.db",
    autoLockMinutes: 0,
    busy: false,
    error: null,
    notice: null,
    clearNotices: vi.fn(),
    setPassword: vi.fn(async () => true),
    removePassword: vi.fn(async () => true),
    setAutoLock: vi.fn(async () => undefined),
    backup: vi.fn(async () => undefined),
    ...change,
  };
}

type Given = Partial<Omit<SettingsOverlayProps, "section" | "sections" | "onSelectSection" | "masking">>;

/** The overlay as the shell holds it: the current section and the real masking hook. */
function Harness({ start, given }: { start: SettingsSection; given: Given }) {
  const [section, setSection] = useState(start);
  const masking = useMaskingSettings({ enabled: true });
  const account = given.account === undefined ? null : given.account;
  return (
    <SettingsOverlay
      version="0.1.4"
      checkNow={async () => "latest"}
      vault={vaultPanel()}
      onReveal={() => undefined}
      onDestroy={async () => null}
      quotas={[]}
      openWeb={() => undefined}
      signOut={async () => undefined}
      {...given}
      account={account}
      masking={masking}
      section={section}
      sections={settingsSections(account !== null)}
      onSelectSection={setSection}
    />
  );
}

async function open(start: SettingsSection, given: Given = {}) {
  const bridge = installBridge()
    .answer("masking_settings_get", STORED)
    .answer("dictionary_list", [{ value: "Ayşe Yılmaz", kind: "kisi" }])
    .answer("masking_settings_set", null)
    .answer("dictionary_add", null);
  render(<Harness start={start} given={given} />);
  await settle();
  return { bridge, user: userEvent.setup() };
}

const navLabels = () =>
  within(screen.getByRole("navigation", { name: "Ayar bölümleri" }))
    .getAllByRole("button")
    .map((item) => item.textContent);

describe("the settings frame", () => {
  it.each([
    ["signed out", undefined, ["Genel", "Gizlilik ve Maskeleme", "Kasa", "Gelişmiş"]],
    ["signed in", ACCOUNT, ["Genel", "Gizlilik ve Maskeleme", "Kasa", "Hesap", "Kullanım", "Gelişmiş"]],
  ])("lists the sections %s", async (_, account, labels) => {
    await open("genel", { account });
    expect(navLabels()).toEqual(labels);
  });

  it("moves between sections and marks the current one", async () => {
    const { user } = await open("genel");
    await user.click(screen.getByRole("button", { name: "Kasa" }));
    expect(screen.getByRole("button", { name: "Kasa" }).getAttribute("aria-current")).toBe("page");
    expect(screen.getByRole("heading", { name: "Kasa" })).toBeTruthy();
  });
});

describe("Genel", () => {
  it.each([
    ["latest", "Güncelsiniz."],
    ["available", "Yeni sürüm hazır — başlık çubuğunun altındaki şeritten kurabilirsiniz."],
    ["error", "Güncelleme sunucusuna ulaşılamadı."],
  ] as const)("shows the manual check's answer %s", async (outcome, line) => {
    let answer: (value: typeof outcome) => void = () => undefined;
    const checkNow = () => new Promise<typeof outcome>((resolve) => (answer = resolve));
    const { user } = await open("genel", { checkNow });
    expect(screen.getByText("Mirvak AI Verovuzo 0.1.4")).toBeTruthy();
    expect(screen.getByText(/açılışta ve altı saatte bir denetlenir/)).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Güncellemeleri denetle" }));
    expect(screen.getByText("Denetleniyor…")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Güncellemeleri denetle" }).hasAttribute("disabled")).toBe(true);
    await act(async () => answer(outcome));
    expect(screen.getByText(line)).toBeTruthy();
  });
});

describe("Gizlilik ve Maskeleme", () => {
  const kindSwitches = () =>
    ["T.C. kimlik no", "Vergi no ve IBAN", "Adres"].map((label) => {
      const control = screen.getByRole("switch", { name: label });
      return [control.getAttribute("aria-checked"), control.hasAttribute("disabled")];
    });

  it("greys the kinds out while masking is off and shows the stored ones again when on", async () => {
    const { bridge, user } = await open("gizlilik");
    expect(kindSwitches()).toEqual([["true", false], ["false", false], ["false", false]]);
    await user.click(screen.getByRole("switch", { name: "Giden metinde maskeleme" }));
    expect(kindSwitches()).toEqual([["false", true], ["false", true], ["false", true]]);
    expect(document.querySelectorAll(".kind-row-off")).toHaveLength(7);
    expect(bridge.callsOf("masking_settings_set")[0].args).toEqual({
      settings: { ...STORED, enabled: false },
    });
    await user.click(screen.getByRole("switch", { name: "Giden metinde maskeleme" }));
    expect(kindSwitches()).toEqual([["true", false], ["false", false], ["false", false]]);
  });

  it("shows the failure of a change on top and puts the switch back", async () => {
    const { bridge, user } = await open("gizlilik");
    bridge.refuse("masking_settings_set", "Veritabanı hatası: disk dolu");
    await user.click(screen.getByRole("switch", { name: "Vergi no ve IBAN" }));
    await settle();
    expect(screen.getByText("Veritabanı hatası: disk dolu")).toBeTruthy();
    expect(screen.getByRole("switch", { name: "Vergi no ve IBAN" }).getAttribute("aria-checked")).toBe("false");
  });

  it("adds a trimmed name with its kind; Escape closes and keeps what was typed", async () => {
    const { bridge, user } = await open("gizlilik");
    await user.click(screen.getByRole("button", { name: "+ Ad ekle" }));
    const field = screen.getByRole("textbox", { name: "Sözlüğe eklenecek ad" });
    expect(document.activeElement).toBe(field);
    await user.type(field, "   ");
    await user.click(screen.getByRole("button", { name: "Ekle" }));
    expect(bridge.callsOf("dictionary_add")).toHaveLength(0);

    await user.type(field, "Acme Ltd. Şti.  ");
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("textbox", { name: "Sözlüğe eklenecek ad" })).toBeNull();
    await user.click(screen.getByRole("button", { name: "+ Ad ekle" }));
    await user.selectOptions(screen.getByRole("combobox", { name: "Tür" }), "Kurum");
    await user.type(screen.getByRole("textbox", { name: "Sözlüğe eklenecek ad" }), "{Enter}");
    expect(bridge.callsOf("dictionary_add")[0].args).toEqual({ value: "Acme Ltd. Şti.", kind: "kurum" });
    expect(screen.getByRole("button", { name: "Ayşe Yılmaz adını sözlükten çıkar" })).toBeTruthy();
  });
});

describe("Kasa", () => {
  it.each([
    ["set", "keychain", "Parola koy", ["Yeni ana parola", "Yeni parolayı tekrar yazın"], "Parolayı koy", "btn-primary"],
    ["change", "password", "Değiştir", ["Mevcut ana parola", "Yeni ana parola", "Yeni parolayı tekrar yazın"], "Parolayı değiştir", "btn-primary"],
    ["remove", "password", "Kaldır", ["Mevcut ana parola"], "Parolayı kaldır", "btn-danger"],
  ] as const)("the %s form asks for its fields and focuses the first", async (_, mode, opener, fields, submit, variant) => {
    const { user } = await open("kasa", { vault: vaultPanel({ mode }) });
    await user.click(screen.getByRole("button", { name: opener }));
    const shown = Array.from(document.querySelectorAll(".password-form input")).map((input) =>
      input.getAttribute("aria-label"),
    );
    expect(shown).toEqual(fields);
    expect(document.activeElement?.getAttribute("aria-label")).toBe(fields[0]);
    expect(screen.getByRole("button", { name: submit }).classList.contains(variant)).toBe(true);
    expect(screen.queryByRole("button", { name: opener })).toBeNull();
  });

  // Regression: after a phrase unlock whose key could not be written back, the section said the
  // key was in the key store and the vault opened by itself.
  it.each([
    [
      "password",
      "password",
      true,
      "Ek ana parola açık",
      "Bilgisayarınız çalınsa bile kasa yalnızca parolayla açılır.",
    ],
    [
      "the key in the key store",
      "keychain",
      true,
      "Anahtar işletim sisteminin anahtar deposunda",
      "Kasa, bu bilgisayarda oturum açıkken kendiliğinden açılır. Ek parola, bilgisayar çalınırsa da koruma sağlar.",
    ],
    [
      "a key chain record whose key was not written back",
      "keychain",
      false,
      "Anahtar bu cihazda saklanmıyor",
      "Anahtar, işletim sisteminin anahtar deposuna yazılamadı. Kasa kendiliğinden açılmaz; açmak için kurtarma ifadeniz gerekir.",
    ],
    [
      "no record, the key not written back",
      null,
      false,
      "Anahtar bu cihazda saklanmıyor",
      "Anahtar, işletim sisteminin anahtar deposuna yazılamadı. Kasa kendiliğinden açılmaz; açmak için kurtarma ifadeniz gerekir.",
    ],
  ] as const)("says what protects the key: %s", async (_, mode, keyInKeychain, title, text) => {
    await open("kasa", { vault: vaultPanel({ mode, keyInKeychain }) });
    const card = document.querySelector(".protection-card") as HTMLElement;
    expect(card.querySelector(".settings-row-title")?.textContent).toBe(title);
    expect(card.querySelector(".settings-row-soft")?.textContent).toBe(text);
  });

  it("allows a new password only at 8 characters typed twice; a refusal keeps the form", async () => {
    const setPassword = vi.fn(async () => false);
    const { user } = await open("kasa", { vault: vaultPanel({ setPassword }) });
    await user.click(screen.getByRole("button", { name: "Parola koy" }));
    const submit = () => screen.getByRole("button", { name: "Parolayı koy" });
    await user.type(screen.getByLabelText("Yeni ana parola"), "1234567");
    await user.type(screen.getByLabelText("Yeni parolayı tekrar yazın"), "1234567");
    expect(screen.getByText("Parola en az 8 karakter olmalı.")).toBeTruthy();
    expect(submit().hasAttribute("disabled")).toBe(true);
    await user.type(screen.getByLabelText("Yeni ana parola"), "8");
    expect(screen.getByText("Parolalar eşleşmiyor.")).toBeTruthy();
    await user.type(screen.getByLabelText("Yeni parolayı tekrar yazın"), "8{Enter}");
    expect(setPassword).toHaveBeenCalledWith(null, "12345678");
    expect(screen.getByLabelText("Yeni ana parola")).toBeTruthy();

    // Characters as the core counts them: four emoji are four, whatever their UTF-16 length.
    for (const field of ["Yeni ana parola", "Yeni parolayı tekrar yazın"]) {
      await user.clear(screen.getByLabelText(field));
      await user.type(screen.getByLabelText(field), "😀😀😀😀");
    }
    expect(screen.getByText("Parola en az 8 karakter olmalı.")).toBeTruthy();
    expect(submit().hasAttribute("disabled")).toBe(true);
    for (const field of ["Yeni ana parola", "Yeni parolayı tekrar yazın"]) {
      await user.clear(screen.getByLabelText(field));
      await user.type(screen.getByLabelText(field), "12345678");
    }

    setPassword.mockResolvedValue(true);
    await user.click(submit());
    expect(screen.queryByLabelText("Yeni ana parola")).toBeNull();
  });

  it("shows the error and the notice, chooses the auto-lock and backs up unless busy", async () => {
    const vault = vaultPanel({
      error: "Kasa açılamadı — anahtar veya parola hatalı.",
      notice: "Yedek kaydedildi: /ev/Mirvak-Kasa-2025-08-14.mirvakkasa",
    });
    const { user } = await open("kasa", { vault });
    expect(screen.getByRole("alert").textContent).toBe("Kasa açılamadı — anahtar veya parola hatalı.");
    expect(screen.getByText("Yedek kaydedildi: /ev/Mirvak-Kasa-2025-08-14.mirvakkasa")).toBeTruthy();
    const choice = screen.getByRole("combobox", { name: "Otomatik kilit süresi" });
    expect(Array.from((choice as HTMLSelectElement).options).map((o) => o.text)).toEqual([
      "Kapalı", "5 dakika", "15 dakika", "30 dakika", "1 saat",
    ]);
    await user.selectOptions(choice, "15 dakika");
    expect(vault.setAutoLock).toHaveBeenCalledWith(15);
    await user.click(screen.getByRole("button", { name: "Yedek al" }));
    expect(vault.backup).toHaveBeenCalledOnce();
    expect(screen.getByText(`Kasa dosyası: ${vault.path}`)).toBeTruthy();
  });

  it("starts each action without the earlier error and notice, and drops them when left", async () => {
    const vault = vaultPanel();
    const { user } = await open("kasa", { vault });
    const clears = () => (vault.clearNotices as ReturnType<typeof vi.fn>).mock.calls.length;
    const before = clears();
    await user.click(screen.getByRole("button", { name: "Yedek al" }));
    expect(clears()).toBe(before + 1);
    await user.selectOptions(screen.getByRole("combobox", { name: "Otomatik kilit süresi" }), "5 dakika");
    expect(clears()).toBe(before + 2);
    await user.click(screen.getByRole("button", { name: "Parola koy" }));
    await user.type(screen.getByLabelText("Yeni ana parola"), "12345678");
    await user.type(screen.getByLabelText("Yeni parolayı tekrar yazın"), "12345678{Enter}");
    expect(clears()).toBe(before + 3);
    await user.click(screen.getByRole("button", { name: "Gelişmiş" }));
    expect(clears()).toBe(before + 4);
  });
});

describe("Hesap and Kullanım", () => {
  it("opens the web pages and signs out", async () => {
    const openWeb = vi.fn();
    const signOut = vi.fn(async () => undefined);
    const { user } = await open("hesap", { account: ACCOUNT, openWeb, signOut });
    expect(screen.getByText("14 Eylül 2025 tarihinde yenilenir")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Web'de düzenle" }));
    await user.click(screen.getByRole("button", { name: "Paketi web'de yönet" }));
    expect(openWeb.mock.calls).toEqual([["/dashboard/profile"], ["/pricing"]]);
    await user.click(screen.getByRole("button", { name: "Oturumu kapat" }));
    expect(signOut).toHaveBeenCalledOnce();
  });

  it("shows the offline account without a plan or quotas", async () => {
    const { user } = await open("hesap", { account: OFFLINE_ACCOUNT });
    for (const text of ["Mirvak hesabı", "Hesap bilgisi alınamadı — çevrimdışı", "Aktif paket yok"])
      expect(screen.getByText(text)).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Kullanım" }));
    expect(screen.getByText("PAKET YOK")).toBeTruthy();
    expect(screen.queryAllByRole("listitem")).toHaveLength(0);
  });

  it("tones the quotas by use and warns about the fullest", async () => {
    const quotas: QuotaItem[] = [
      { id: "emsal", label: "Emsal karar arama", used: 40, limit: null },
      { id: "dilekce", label: "Dilekçe", used: 9, limit: 10 },
      { id: "bilgi", label: "Bilgi", used: 7, limit: 10 },
    ];
    await open("kullanim", { account: ACCOUNT, quotas });
    const rows = screen.getAllByRole("listitem");
    expect(within(rows[0]).getByText("SINIRSIZ")).toBeTruthy();
    expect(rows[0].querySelector(".usage-bar")).toBeNull();
    expect(within(rows[1]).getByText("9 / 10").classList.contains("quota-near")).toBe(true);
    expect(within(rows[2]).getByText("7 / 10").classList.contains("quota-near")).toBe(false);
    expect(screen.getByText("PROFESYONEL · AYLIK")).toBeTruthy();
    expect(screen.getByText(/Dilekçe hakkınızın %90'ını kullandınız\./)).toBeTruthy();
  });

  it.each([
    ["the earlier of two equal ones", [["a", 9, 10], ["b", 18, 20]], "a", 0.9],
    ["none without a limit above 0", [["a", 3, null], ["b", 2, 0]], null, 0],
    ["an overdrawn one, above 1", [["a", 1, 10], ["b", 12, 10]], "b", 1.2],
  ] as const)("the fullest quota: %s", (_, rows, id, ratio) => {
    const quotas = rows.map(([qid, used, limit]) => ({ id: qid, label: qid, used, limit }));
    const found = fullestQuota(quotas);
    expect(found?.quota.id ?? null).toBe(id);
    if (found) expect(found.ratio).toBeCloseTo(ratio);
  });
});

describe("Gelişmiş", () => {
  it("destroys the vault only after the Turkish capitals are typed, and shows the core's refusal", async () => {
    let answer: (refusal: string | null) => void = () => undefined;
    const onDestroy = vi.fn(() => new Promise<string | null>((resolve) => (answer = resolve)));
    const { user } = await open("gelismis", { onDestroy });
    const field = screen.getByRole("textbox", { name: "Silme onayı" });
    expect(field.getAttribute("placeholder")).toBe("Onay için “KASAYI SİL” yazın");
    const destroy = () => screen.getByRole("button", { name: "Kasayı sil" });
    for (const wrong of ["kasayı sil", "KASAYI SIL"]) {
      await user.clear(field);
      await user.type(field, wrong);
      expect(destroy().hasAttribute("disabled")).toBe(true);
    }
    await user.clear(field);
    await user.type(field, "  KASAYI SİL ");
    await user.click(destroy());
    expect(onDestroy).toHaveBeenCalledWith("KASAYI SİL");
    expect(destroy().hasAttribute("disabled")).toBe(true);

    await act(async () => answer("Dosya hatası: vault.db silinemedi"));
    expect(screen.getByRole("alert").textContent).toBe("Dosya hatası: vault.db silinemedi");
    expect(destroy().hasAttribute("disabled")).toBe(false);
  });

  it("shows the vault file and reveals it", async () => {
    const onReveal = vi.fn();
    const { user } = await open("gelismis", { onReveal, vault: vaultPanel({ path: null }) });
    expect(screen.getByText("—")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Klasörde göster" }));
    expect(onReveal).toHaveBeenCalledOnce();
  });
});
