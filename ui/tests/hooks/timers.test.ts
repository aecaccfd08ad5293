// Hooks that run on time: the six-hourly update check and the idle lock.
import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { UPDATE_CHECK_INTERVAL_MS, useUpdater } from "../../src/hooks/useUpdater";
import { useIdleLock } from "../../src/hooks/useIdleLock";
import type { VaultStage } from "../../src/hooks/useVault";
import { installBridge } from "../support/standInBridge";
import { answer, refuse, settle } from "../support/settle";

const update = { version: "0.2.0", currentVersion: "0.1.4", date: null, body: null };

beforeEach(() => {
  vi.useFakeTimers();
});

describe("useUpdater", () => {
  it("checks at once and then every six hours; a check that fails or finds nothing shows nothing", async () => {
    const bridge = installBridge();
    const { result } = renderHook(() => useUpdater());
    expect(bridge.names()).toEqual(["plugin:updater|check"]);
    await refuse(bridge, "plugin:updater|check", "Sunucuya ulaşılamadı: zaman aşımı");
    expect(result.current).toMatchObject({ version: null, error: null });

    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS - 1));
    expect(bridge.callsOf("plugin:updater|check")).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(bridge.callsOf("plugin:updater|check")).toHaveLength(2);
    await answer(bridge, "plugin:updater|check", null);
    expect(result.current.version).toBeNull();

    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS));
    await answer(bridge, "plugin:updater|check", update);
    expect(result.current).toMatchObject({ version: "0.2.0", error: null });
    expect(bridge.callsOf("plugin:updater|check")).toHaveLength(3);
  });

  it("stops checking when the page goes", async () => {
    const bridge = installBridge().answer("plugin:updater|check", null);
    const { unmount } = renderHook(() => useUpdater());
    await settle();
    unmount();
    await act(() => vi.advanceTimersByTimeAsync(3 * UPDATE_CHECK_INTERVAL_MS));
    expect(bridge.callsOf("plugin:updater|check")).toHaveLength(1);
  });

  it("answers a manual check with available, latest or error", async () => {
    const bridge = installBridge().answer("plugin:updater|check", null);
    const { result } = renderHook(() => useUpdater());
    await settle();
    await act(async () => expect(await result.current.checkNow()).toBe("latest"));
    bridge.refuse("plugin:updater|check", "imza doğrulanamadı");
    await act(async () => expect(await result.current.checkNow()).toBe("error"));
    expect(result.current.error).toBe("imza doğrulanamadı");
    bridge.answer("plugin:updater|check", update);
    await act(async () => expect(await result.current.checkNow()).toBe("available"));
    expect(result.current).toMatchObject({ version: "0.2.0", error: null });
  });

  it.each([
    ["with a total length, the received share", 1000, [0.25, 1]],
    ["without a total length, none to the end", null, [null, null]],
  ])("reports the download %s, then restarts when the shell installed it", async (_, contentLength, shares) => {
    const bridge = installBridge().answer("plugin:updater|check", update);
    const { result } = renderHook(() => useUpdater());
    await settle();
    act(() => void result.current.install());
    expect(result.current).toMatchObject({ installing: true, progress: null, error: null });
    await settle();
    act(() => bridge.emit("updater-download", { event: "Started", contentLength }));
    act(() => bridge.emit("updater-download", { event: "Progress", chunkLength: 250 }));
    expect(result.current.progress).toBe(shares[0]);
    act(() => bridge.emit("updater-download", { event: "Progress", chunkLength: 900 }));
    expect(result.current.progress).toBe(shares[1]);
    act(() => bridge.emit("updater-download", { event: "Finished" }));
    await answer(bridge, "plugin:updater|download_and_install", null);
    expect(bridge.listenerCount("updater-download")).toBe(0);
    expect(bridge.pendingNames()).toEqual(["plugin:process|restart"]);
  });

  it("does not restart when the shell only kept the package, and says where", async () => {
    const bridge = installBridge().answer("plugin:updater|check", update);
    const { result } = renderHook(() => useUpdater());
    await settle();
    act(() => void result.current.install());
    await settle();
    await answer(bridge, "plugin:updater|download_and_install", "/veri/updates/paket.update");
    expect(result.current).toMatchObject({
      installing: false,
      error: null,
      keptAt: "/veri/updates/paket.update",
    });
    expect(bridge.callsOf("plugin:process|restart")).toHaveLength(0);
  });

  it("keeps a failed install as the error and can be tried again", async () => {
    const bridge = installBridge().answer("plugin:updater|check", update);
    const { result } = renderHook(() => useUpdater());
    await settle();
    act(() => void result.current.install());
    await settle();
    await refuse(bridge, "plugin:updater|download_and_install", "imza geçersiz");
    expect(result.current).toMatchObject({ installing: false, error: "imza geçersiz" });
    expect(bridge.callsOf("plugin:process|restart")).toHaveLength(0);
  });

  it("installs nothing when no update was found", async () => {
    const bridge = installBridge().answer("plugin:updater|check", null);
    const { result } = renderHook(() => useUpdater());
    await settle();
    await act(() => result.current.install());
    expect(bridge.names()).toEqual(["plugin:updater|check"]);
    expect(result.current.installing).toBe(false);
  });
});

describe("useIdleLock", () => {
  function idle(stage: VaultStage, minutes: number) {
    const bridge = installBridge().answer("vault_prefs_get", { autoLockMinutes: minutes });
    const lock = vi.fn(async () => undefined);
    const hook = renderHook((props: { stage: VaultStage }) => useIdleLock({ stage: props.stage, lock }), {
      initialProps: { stage },
    });
    return { bridge, lock, ...hook };
  }

  it("locks after the minutes without input; input restarts the full time", async () => {
    const { lock, result } = idle("ready", 5);
    await settle();
    expect(result.current.autoLockMinutes).toBe(5);
    await act(() => vi.advanceTimersByTimeAsync(299_000));
    act(() => void window.dispatchEvent(new MouseEvent("mousemove")));
    await act(() => vi.advanceTimersByTimeAsync(299_999));
    expect(lock).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(lock).toHaveBeenCalledTimes(1);
  });

  it.each(["mousedown", "keydown", "wheel", "touchstart"])("counts %s as input", async (name) => {
    const { lock } = idle("ready", 1);
    await settle();
    await act(() => vi.advanceTimersByTimeAsync(59_000));
    act(() => void window.dispatchEvent(new Event(name)));
    await act(() => vi.advanceTimersByTimeAsync(59_000));
    expect(lock).not.toHaveBeenCalled();
  });

  it("runs no timer at 0 minutes or while the vault is not open, and drops a late preference", async () => {
    const { bridge, lock, rerender, result } = idle("ready", 0);
    await settle();
    await act(() => vi.advanceTimersByTimeAsync(10 * 60_000));
    expect(lock).not.toHaveBeenCalled();

    bridge.hold("vault_prefs_get");
    rerender({ stage: "unlock" });
    rerender({ stage: "ready" });
    rerender({ stage: "unlock" });
    await answer(bridge, "vault_prefs_get", { autoLockMinutes: 1 });
    expect(result.current.autoLockMinutes).toBe(0);
    await act(() => vi.advanceTimersByTimeAsync(10 * 60_000));
    expect(lock).not.toHaveBeenCalled();
  });

  it("shows a new auto-lock time at once and sets it back when the core refuses it", async () => {
    const { bridge, lock, result } = idle("ready", 5);
    await settle();
    act(() => void result.current.setAutoLock(1500));
    expect(result.current.autoLockMinutes).toBe(1500);
    expect(bridge.callsOf("vault_set_auto_lock")[0].args).toEqual({ minutes: 1500 });
    await refuse(bridge, "vault_set_auto_lock", "otomatik kilit süresi en fazla 24 saat olabilir");
    expect(result.current).toMatchObject({
      autoLockMinutes: 5,
      error: "otomatik kilit süresi en fazla 24 saat olabilir",
    });

    // Setting 0 removes the timer at once.
    bridge.answer("vault_set_auto_lock", null);
    await act(() => result.current.setAutoLock(0));
    expect(result.current).toMatchObject({ autoLockMinutes: 0, error: null });
    await act(() => vi.advanceTimersByTimeAsync(60 * 60_000));
    expect(lock).not.toHaveBeenCalled();
  });

  it.each([
    ["a saved backup leaves a notice", "/ev/Mirvak-Kasa-2025-08-14.mirvakkasa", "Yedek kaydedildi: /ev/Mirvak-Kasa-2025-08-14.mirvakkasa"],
    ["a cancelled dialog leaves none", null, null],
  ])("backup: %s", async (_, path, notice) => {
    const { bridge, result } = idle("ready", 0);
    await settle();
    act(() => void result.current.backup());
    expect(result.current.busy).toBe(true);
    await answer(bridge, "vault_backup", path);
    expect(result.current).toMatchObject({ busy: false, notice, error: null });
  });
});
