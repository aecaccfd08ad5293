import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useAccount } from "../../src/hooks/useAccount";
import { chatStatus, decisionsSearch } from "../../src/bridge/commands";
import { accountView, OFFLINE_ACCOUNT } from "../../src/models/accountView";
import type { AccountProfile } from "../../src/bridge/types";
import { installBridge } from "../support/standInBridge";
import { answer, refuse, settle } from "../support/settle";

const profile: AccountProfile = {
  name: "Işıl Çağrı",
  email: "isil@example.com",
  initials: "IÇ",
  plan: "Pro",
  period: "YILLIK",
  renewsAt: "2025-08-14T10:00:00Z",
  quotas: [{ id: "dilekce", label: "Dilekçe", used: 8, limit: 10 }],
};

async function signedOut() {
  const bridge = installBridge();
  const hook = renderHook(() => useAccount());
  await answer(bridge, "account_status", { signedIn: false, profile: null });
  return { bridge, ...hook };
}

describe("useAccount", () => {
  it("reads the status at start; a failure leaves it signed out with the text", async () => {
    const bridge = installBridge();
    const { result } = renderHook(() => useAccount());
    expect(result.current.stage).toBe("loading");
    await refuse(bridge, "account_status", "Sunucuya ulaşılamadı: zaman aşımı");
    expect(result.current).toMatchObject({
      stage: "signed-out",
      error: "Sunucuya ulaşılamadı: zaman aşımı",
    });
  });

  it("waits in the browser with the sign-in address, then holds the profile", async () => {
    const { bridge, result } = await signedOut();
    act(() => void result.current.signIn());
    await answer(bridge, "account_login_begin", { url: "http://127.0.0.1:5000/auth/desktop?x" });
    expect(result.current).toMatchObject({
      stage: "waiting",
      loginUrl: "http://127.0.0.1:5000/auth/desktop?x",
    });
    act(() => void result.current.reopenBrowser());
    await answer(bridge, "account_open_login_page", null);
    expect(bridge.callsOf("account_open_login_page")[0].args).toEqual({
      url: "http://127.0.0.1:5000/auth/desktop?x",
    });
    await answer(bridge, "account_login_wait", profile);
    expect(result.current).toMatchObject({
      stage: "signed-in",
      profile,
      loginUrl: null,
      error: null,
    });
  });

  it("drops the later failure of a wait that was cancelled", async () => {
    const { bridge, result } = await signedOut();
    act(() => void result.current.signIn());
    await answer(bridge, "account_login_begin", { url: "http://127.0.0.1/a" });
    act(() => void result.current.cancel());
    await answer(bridge, "account_login_cancel", null);
    expect(result.current).toMatchObject({ stage: "signed-out", loginUrl: null, error: null });
    await refuse(bridge, "account_login_wait", "Giriş tamamlanamadı: giriş iptal edildi");
    expect(result.current).toMatchObject({ stage: "signed-out", loginUrl: null, error: null });
  });

  it("drops the begin answer of an attempt overtaken by a newer one", async () => {
    const { bridge, result } = await signedOut();
    act(() => void result.current.signIn());
    act(() => void result.current.signIn());
    await answer(bridge, "account_login_begin", { url: "http://127.0.0.1/eski" });
    expect(result.current.stage).toBe("signed-out");
    await answer(bridge, "account_login_begin", { url: "http://127.0.0.1/yeni" });
    expect(result.current.loginUrl).toBe("http://127.0.0.1/yeni");
    expect(bridge.callsOf("account_login_wait")).toHaveLength(1);
  });

  it("keeps the stage when signing out fails", async () => {
    const bridge = installBridge().answer("account_status", { signedIn: true, profile });
    const { result } = renderHook(() => useAccount());
    await settle();
    bridge.refuse("account_logout", "Anahtar zinciri hatası: silinemedi");
    await act(() => result.current.signOut());
    expect(result.current).toMatchObject({
      stage: "signed-in",
      profile,
      error: "Anahtar zinciri hatası: silinemedi",
    });
    bridge.answer("account_logout", null);
    await act(() => result.current.signOut());
    expect(result.current).toMatchObject({ stage: "signed-out", profile: null, error: null });
  });
});

describe("useAccount after the cloud ended the session", () => {
  const expired = "Oturumun süresi doldu. Yeniden giriş yapın.";

  it("shows the signed-out account when any cloud command is refused for it", async () => {
    const bridge = installBridge().answer("account_status", { signedIn: true, profile });
    const { result } = renderHook(() => useAccount());
    await settle();
    bridge.refuse("decisions_search", "Sunucuya ulaşılamadı: zaman aşımı", "network");
    await act(() => decisionsSearch("kira", null, null).catch(() => {}));
    expect(result.current).toMatchObject({ stage: "signed-in", profile });
    bridge.refuse("decisions_search", expired, "sessionExpired");
    await act(() => decisionsSearch("kira", null, null).catch(() => {}));
    expect(result.current).toMatchObject({ stage: "signed-out", profile: null });
  });

  it("lets a sign-in under way go on", async () => {
    const { bridge, result } = await signedOut();
    act(() => void result.current.signIn());
    await answer(bridge, "account_login_begin", { url: "http://127.0.0.1/a" });
    bridge.refuse("chat_status", expired, "sessionExpired");
    await act(() => chatStatus().catch(() => {}));
    expect(result.current).toMatchObject({ stage: "waiting", loginUrl: "http://127.0.0.1/a" });
    await answer(bridge, "account_login_wait", profile);
    expect(result.current).toMatchObject({ stage: "signed-in", profile });
  });
});

describe("accountView", () => {
  it("writes the renewal the Turkish way", () => {
    expect(accountView(profile)).toEqual({
      name: "Işıl Çağrı",
      email: "isil@example.com",
      initials: "IÇ",
      plan: "Pro",
      period: "YILLIK",
      renewal: "14 Ağustos 2025 tarihinde yenilenir",
      renewalShort: "14 Ağustos tarihinde yenilenir",
    });
  });

  it("falls back to the email for the name and its first letter, in Turkish capitals", () => {
    const view = accountView({ ...profile, name: "", initials: "", renewsAt: "yakında" });
    expect(view).toMatchObject({ name: "isil@example.com", initials: "İ" });
    expect(view).not.toHaveProperty("renewal");
    expect(view).not.toHaveProperty("renewalShort");
  });

  it("has an offline view for a signed-in account without a profile", () => {
    expect(OFFLINE_ACCOUNT).toEqual({
      name: "Mirvak hesabı",
      email: "Hesap bilgisi alınamadı — çevrimdışı",
      initials: "",
      plan: null,
      period: null,
    });
  });
});
