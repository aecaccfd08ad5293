import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { VaultHook, VaultStage } from "../../src/hooks/useVault";
import { useIdleLock } from "../../src/hooks/useIdleLock";
import { installBridge, type StandInBridge } from "../support/standInBridge";

const MINUTE = 60_000;

function vaultAt(stage: VaultStage, lock = vi.fn(async () => undefined)) {
  return { stage, lock } as unknown as VaultHook & { lock: typeof lock };
}

async function settle() {
  await act(async () => {
    await Promise.resolve();
  });
}

async function advance(ms: number) {
  await act(async () => {
    vi.advanceTimersByTime(ms);
  });
}

describe("idle lock", () => {
  let bridge: StandInBridge;
  beforeEach(() => {
    vi.useFakeTimers();
    bridge = installBridge().answer("vault_set_auto_lock", null);
  });

  async function started(minutes: number) {
    bridge.answer("vault_prefs_get", { autoLockMinutes: minutes });
    const vault = vaultAt("ready");
    const hook = renderHook(({ v }) => useIdleLock(v), { initialProps: { v: vault } });
    await settle();
    expect(hook.result.current.autoLockMinutes).toBe(minutes);
    return { vault, hook };
  }

  it("locks after the set minutes without input, and input restarts the full time", async () => {
    const { vault } = await started(5);
    await advance(299_000);
    window.dispatchEvent(new MouseEvent("mousemove"));
    await advance(MINUTE);
    expect(vault.lock).not.toHaveBeenCalled();
    await advance(5 * MINUTE - MINUTE - 1);
    expect(vault.lock).not.toHaveBeenCalled();
    await advance(1);
    expect(vault.lock).toHaveBeenCalledTimes(1);
  });

  it.each(["mousedown", "keydown", "wheel", "touchstart"])("counts %s as input", async (name) => {
    const { vault } = await started(1);
    await advance(MINUTE - 1);
    window.dispatchEvent(new Event(name));
    await advance(MINUTE - 1);
    expect(vault.lock).not.toHaveBeenCalled();
    await advance(1);
    expect(vault.lock).toHaveBeenCalledTimes(1);
  });

  it("does not lock while a reply streams in", async () => {
    const { vault } = await started(2);
    for (let second = 0; second < 10 * 60; second += 30) {
      await advance(30_000);
      bridge.emit("chat-stream", { conversationId: "c", text: "yanıt " + second });
    }
    expect(vault.lock).not.toHaveBeenCalled();
    await advance(2 * MINUTE);
    expect(vault.lock).toHaveBeenCalledTimes(1);
  });

  it("has no timer at 0 minutes, and setting 0 removes a running one at once", async () => {
    const { vault, hook } = await started(0);
    await advance(24 * 60 * MINUTE);
    expect(vault.lock).not.toHaveBeenCalled();

    await act(() => hook.result.current.setAutoLock(1));
    await advance(MINUTE - 1);
    await act(() => hook.result.current.setAutoLock(0));
    expect(bridge.callsOf("vault_set_auto_lock").map((c) => c.args)).toEqual([
      { minutes: 1 },
      { minutes: 0 },
    ]);
    await advance(10 * MINUTE);
    expect(vault.lock).not.toHaveBeenCalled();
  });

  it("stops when the vault is no longer open", async () => {
    const { vault, hook } = await started(1);
    expect(bridge.listenerCount("chat-stream")).toBe(1);
    hook.rerender({ v: vaultAt("unlock", vault.lock) });
    await advance(10 * MINUTE);
    window.dispatchEvent(new MouseEvent("mousemove"));
    await advance(10 * MINUTE);
    expect(vault.lock).not.toHaveBeenCalled();
    expect(bridge.listenerCount("chat-stream")).toBe(0);
  });

  it("puts the minutes back and shows the core's text when saving them fails", async () => {
    const { hook } = await started(5);
    bridge.refuse("vault_set_auto_lock", "Kasa kilitli.");
    await act(() => hook.result.current.setAutoLock(15));
    expect(hook.result.current.autoLockMinutes).toBe(5);
    expect(hook.result.current.error).toBe("Kasa kilitli.");
  });

  it("reports where the backup went, and nothing when its dialog was cancelled", async () => {
    const { hook } = await started(0);
    bridge.answer("vault_backup", "/ev/Mirvak-Kasa-2026-12-17.mirvakkasa");
    await act(() => hook.result.current.backup());
    expect(hook.result.current.notice).toBe("Yedek kaydedildi: /ev/Mirvak-Kasa-2026-12-17.mirvakkasa");
    bridge.answer("vault_backup", null);
    await act(() => hook.result.current.backup());
    expect(hook.result.current.notice).toBeNull();
    expect(hook.result.current.busy).toBe(false);
  });

  it("drops the notice and the error when the vault locks", async () => {
    const { hook } = await started(0);
    bridge.answer("vault_backup", "/ev/yedek.mirvakkasa").refuse("vault_set_auto_lock", "Kasa kilitli.");
    await act(() => hook.result.current.backup());
    await act(() => hook.result.current.setAutoLock(15));
    expect(hook.result.current).toMatchObject({ notice: "Yedek kaydedildi: /ev/yedek.mirvakkasa", error: "Kasa kilitli." });
    hook.rerender({ v: vaultAt("unlock") });
    expect(hook.result.current).toMatchObject({ notice: null, error: null });
  });
});
