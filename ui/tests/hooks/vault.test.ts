import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useVault } from "../../src/hooks/useVault";
import { installBridge } from "../support/standInBridge";
import { answer, refuse, settle } from "../support/settle";

const status = (exists: boolean, unlocked: boolean, mode: string | null) => ({
  exists,
  unlocked,
  mode,
  path: "/veri/vault.db",
});

describe("useVault at start", () => {
  it.each([
    ["no vault file: set-up", status(false, false, null), "setup"],
    ["an open vault: ready", status(true, true, "keychain"), "ready"],
    ["a locked password vault: unlock, no key-chain try", status(true, false, "password"), "unlock"],
  ])("%s", async (_, first, stage) => {
    const bridge = installBridge();
    const { result } = renderHook(() => useVault());
    expect(result.current.stage).toBe("loading");
    await answer(bridge, "vault_status", first);
    expect(result.current.stage).toBe(stage);
    expect(result.current.status).toEqual(first);
    expect(bridge.names()).toEqual(["vault_status"]);
  });

  it("opens a locked key-chain vault through the credential store at once", async () => {
    const bridge = installBridge();
    const { result } = renderHook(() => useVault());
    await answer(bridge, "vault_status", status(true, false, "keychain"));
    await answer(bridge, "vault_unlock", null);
    await answer(bridge, "vault_status", status(true, true, "keychain"));
    expect(result.current.stage).toBe("ready");
    expect(result.current.keychainError).toBeNull();
    expect(bridge.names()).toEqual(["vault_status", "vault_unlock", "vault_status"]);
  });

  it("ends in the unlock stage keeping why the key store failed, as no error", async () => {
    const bridge = installBridge();
    const { result } = renderHook(() => useVault());
    await answer(bridge, "vault_status", status(true, false, "keychain"));
    await refuse(bridge, "vault_unlock", "Anahtar zinciri hatası: kayıt yok");
    expect(result.current).toMatchObject({
      stage: "unlock",
      keychainError: "Anahtar zinciri hatası: kayıt yok",
      error: null,
      status: status(true, false, "keychain"),
    });
  });

  it("shows the text of a failed status read in the error stage", async () => {
    const bridge = installBridge();
    const { result } = renderHook(() => useVault());
    await refuse(bridge, "vault_status", "Dosya hatası: izin yok");
    expect(result.current).toMatchObject({ stage: "error", error: "Dosya hatası: izin yok" });
  });
});

describe("useVault actions", () => {
  async function lockedVault(mode: string) {
    const bridge = installBridge().answer("vault_status", status(true, false, mode));
    if (mode === "keychain") bridge.refuse("vault_unlock", "Anahtar zinciri hatası: yok");
    const hook = renderHook(() => useVault());
    await settle();
    bridge.hold("vault_status").hold("vault_unlock");
    bridge.calls.length = 0;
    return { bridge, ...hook };
  }

  it("counts an unlock answered with null as success and re-reads the status", async () => {
    const { bridge, result } = await lockedVault("password");
    let unlocked: Promise<boolean>;
    act(() => {
      unlocked = result.current.unlockWithPassword("doğru parola");
    });
    expect(result.current.busy).toBe(true);
    await answer(bridge, "vault_unlock_with_password", null);
    expect(result.current.busy).toBe(false);
    await answer(bridge, "vault_status", status(true, true, "password"));
    await expect(unlocked!).resolves.toBe(true);
    expect(result.current.stage).toBe("ready");
  });

  it("keeps the refusal of an unlock as the error and reports failure", async () => {
    const { bridge, result } = await lockedVault("password");
    let unlocked: Promise<boolean>;
    act(() => {
      unlocked = result.current.unlockWithPassword("yanlış");
    });
    await refuse(bridge, "vault_unlock_with_password", "Kasa açılamadı — anahtar veya parola hatalı.");
    await expect(unlocked!).resolves.toBe(false);
    expect(result.current).toMatchObject({
      stage: "unlock",
      busy: false,
      error: "Kasa açılamadı — anahtar veya parola hatalı.",
    });
    expect(bridge.names()).toEqual(["vault_unlock_with_password"]);
  });

  it("keeps why a chosen key-chain unlock failed for the phrase form, as no error", async () => {
    const bridge = installBridge().answer("vault_status", status(true, false, "password"));
    const { result } = renderHook(() => useVault());
    await settle();
    bridge.refuse("vault_unlock", "Kasa anahtarı bu cihazın anahtar deposundan alınamadı.");
    await act(async () => {
      await expect(result.current.unlockWithKeychain()).resolves.toBe(false);
    });
    expect(result.current).toMatchObject({
      stage: "unlock",
      busy: false,
      error: null,
      keychainError: "Kasa anahtarı bu cihazın anahtar deposundan alınamadı.",
    });
  });

  it("after lock() tries no key-chain unlock, even in key-chain mode, and a failed lock re-reads too", async () => {
    const bridge = installBridge()
      .answer("vault_status", status(true, true, "keychain"))
      .answer("vault_lock", null);
    const { result } = renderHook(() => useVault());
    await settle();
    bridge.answer("vault_status", status(true, false, "keychain"));
    await act(() => result.current.lock());
    expect(result.current.stage).toBe("unlock");
    expect(bridge.names()).toEqual(["vault_status", "vault_lock", "vault_status"]);

    bridge.refuse("vault_lock", "kilitlenemedi");
    await act(() => result.current.lock());
    expect(bridge.names().slice(-2)).toEqual(["vault_lock", "vault_status"]);
    expect(bridge.callsOf("vault_unlock")).toHaveLength(0);
  });

  it("keeps the recovery phrase between creation and the end of set-up", async () => {
    const words = "bir iki üç dört beş altı yedi sekiz dokuz on onbir oniki".split(" ");
    const bridge = installBridge().answer("vault_status", status(false, false, null));
    const { result } = renderHook(() => useVault());
    await settle();
    bridge.answer("vault_create", { recoveryPhrase: words });
    await act(async () => {
      await expect(result.current.create("")).resolves.toEqual(words);
    });
    expect(bridge.callsOf("vault_create")[0].args).toEqual({ password: null });
    expect(result.current).toMatchObject({ stage: "setup", recoveryPhrase: words });

    bridge.answer("vault_status", status(true, true, "keychain"));
    await act(() => result.current.finishSetup());
    expect(result.current).toMatchObject({ stage: "ready", recoveryPhrase: null });
  });

  it("re-reads the status after a restore that copied a backup in, and only then", async () => {
    const bridge = installBridge().answer("vault_status", status(false, false, null));
    const { result } = renderHook(() => useVault());
    await settle();
    bridge.answer("vault_restore", false);
    await act(() => result.current.restore());
    expect(bridge.names()).toEqual(["vault_status", "vault_restore"]);

    bridge.answer("vault_restore", true).answer("vault_status", status(true, false, null));
    await act(() => result.current.restore());
    expect(bridge.names().slice(-2)).toEqual(["vault_restore", "vault_status"]);
    expect(result.current.stage).toBe("unlock");
  });

  // Regression: the status read after a failed lock cleared its error, so nothing was shown.
  it("keeps the text of a failed lock after the status read, until the next lock", async () => {
    const bridge = installBridge().answer("vault_status", status(true, true, "keychain"));
    const { result } = renderHook(() => useVault());
    await settle();
    bridge.refuse("vault_lock", "kilit");
    await act(() => result.current.lock());
    expect(bridge.names().slice(-2)).toEqual(["vault_lock", "vault_status"]);
    expect(result.current).toMatchObject({ stage: "ready", busy: false, lockError: "kilit" });

    bridge.answer("vault_lock", null).answer("vault_status", status(true, false, "keychain"));
    await act(() => result.current.lock());
    expect(result.current).toMatchObject({ stage: "unlock", lockError: null });
  });

  it("puts aside a restored copy through its own command, which the core may refuse", async () => {
    const { bridge, result } = await lockedVault("password");
    const refusal = "Yalnızca hiç açılmamış, geri yüklenmiş bir kopya tek adımda kaldırılabilir.";
    bridge.refuse("vault_discard_restored", refusal);
    await act(async () => {
      await expect(result.current.discardRestored()).resolves.toBe(refusal);
    });
    expect(result.current).toMatchObject({ stage: "unlock", generation: 0 });

    bridge.answer("vault_discard_restored", null).answer("vault_status", status(false, false, null));
    await act(async () => {
      await expect(result.current.discardRestored()).resolves.toBeNull();
    });
    expect(bridge.callsOf("vault_discard_restored").at(-1)?.args).toEqual({});
    expect(bridge.callsOf("vault_destroy")).toHaveLength(0);
    expect(result.current).toMatchObject({ stage: "setup", generation: 1 });
  });

  it("destroys a locked vault too, and counts a new generation only once the vault is gone", async () => {
    const { bridge, result } = await lockedVault("password");
    expect(result.current.generation).toBe(0);
    bridge.refuse("vault_destroy", "onay için “KASAYI SİL” yazın");
    await act(async () => {
      await expect(result.current.destroy("kasayı sil")).resolves.toBe("onay için “KASAYI SİL” yazın");
    });
    expect(result.current).toMatchObject({ stage: "unlock", generation: 0, error: null });

    bridge.answer("vault_destroy", null).answer("vault_status", status(false, false, null));
    await act(async () => {
      await expect(result.current.destroy("KASAYI SİL")).resolves.toBeNull();
    });
    expect(bridge.callsOf("vault_destroy").at(-1)?.args).toEqual({ confirmation: "KASAYI SİL" });
    expect(bridge.callsOf("vault_unlock")).toHaveLength(0);
    expect(result.current).toMatchObject({ stage: "setup", generation: 1 });
    // Reading "no vault" again is the same generation; a vault made next is a new one.
    await act(() => result.current.refresh(false));
    bridge.answer("vault_create", { recoveryPhrase: ["bir"] }).answer("vault_status", status(true, true, "keychain"));
    await act(() => result.current.create(null));
    await act(() => result.current.finishSetup());
    expect(result.current).toMatchObject({ stage: "ready", generation: 1 });
  });

  it("re-reads without the credential store after a change of key mode", async () => {
    const { bridge, result } = await lockedVault("password");
    bridge.answer("vault_remove_password", null).answer("vault_status", status(true, false, "keychain"));
    await act(async () => {
      await expect(result.current.removePassword("eski")).resolves.toBe(true);
    });
    expect(bridge.names()).toEqual(["vault_remove_password", "vault_status"]);
  });
});
