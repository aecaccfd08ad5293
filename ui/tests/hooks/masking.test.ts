import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useMaskingSettings } from "../../src/hooks/useMaskingSettings";
import { DEFAULT_MASKING_SETTINGS } from "../../src/models/maskingKinds";
import type { MaskingSettings } from "../../src/bridge/types";
import { installBridge } from "../support/standInBridge";
import { answer, refuse, settle } from "../support/settle";

const stored: MaskingSettings = {
  enabled: true,
  askBeforeSend: false,
  rules: { tckn: true, vkn: true, tel: false, esas: true, kisi: true, kurum: true, adres: false },
};
const names = [{ value: "Ayşe Yılmaz", kind: "kisi" }];

async function loaded() {
  const bridge = installBridge();
  const hook = renderHook((props: { enabled: boolean }) => useMaskingSettings(props), {
    initialProps: { enabled: true },
  });
  await answer(bridge, "masking_settings_get", stored);
  await answer(bridge, "dictionary_list", names);
  bridge.calls.length = 0;
  return { bridge, ...hook };
}

describe("useMaskingSettings", () => {
  it("assumes the core's defaults until it has read the stored settings", async () => {
    const bridge = installBridge();
    const { result } = renderHook(() => useMaskingSettings({ enabled: true }));
    expect(result.current.value).toEqual(DEFAULT_MASKING_SETTINGS);
    await answer(bridge, "masking_settings_get", stored);
    await answer(bridge, "dictionary_list", names);
    expect(result.current).toMatchObject({ value: stored, dictionary: names, error: null });
  });

  it.each([
    ["setEnabled", (hook: ReturnType<typeof useMaskingSettings>) => hook.setEnabled(false), { ...stored, enabled: false }],
    ["setAskBeforeSend", (hook: ReturnType<typeof useMaskingSettings>) => hook.setAskBeforeSend(true), { ...stored, askBeforeSend: true }],
    [
      "setRule (one kind, the others kept)",
      (hook: ReturnType<typeof useMaskingSettings>) => hook.setRule("adres", true),
      { ...stored, rules: { ...stored.rules, adres: true } },
    ],
  ])("%s shows the change at once and sets it back when the core refuses it", async (_, run, changed) => {
    const { bridge, result } = await loaded();
    act(() => void run(result.current));
    expect(result.current.value).toEqual(changed);
    expect(bridge.callsOf("masking_settings_set")[0].args).toEqual({ settings: changed });
    await refuse(bridge, "masking_settings_set", "Veritabanı hatası: disk dolu");
    expect(result.current.value).toEqual(stored);
    expect(result.current.error).toBe("Veritabanı hatası: disk dolu");

    // The next change that succeeds clears the error and stays.
    act(() => void run(result.current));
    await answer(bridge, "masking_settings_set", null);
    expect(result.current).toMatchObject({ value: changed, error: null });
  });

  it("adds a name already listed with the same spelling without calling the core", async () => {
    const { bridge, result } = await loaded();
    await act(() => result.current.addParty("  Ayşe Yılmaz ", "kisi"));
    await act(() => result.current.addParty("   ", "kisi"));
    expect(bridge.calls).toEqual([]);
    expect(result.current.dictionary).toEqual(names);
  });

  it("sends a name that differs only in case and then shows the core's list", async () => {
    const { bridge, result } = await loaded();
    act(() => void result.current.addParty("AYŞE YILMAZ", "kisi"));
    expect(result.current.dictionary).toEqual([...names, { value: "AYŞE YILMAZ", kind: "kisi" }]);
    await answer(bridge, "dictionary_add", null);
    // The core replaced the spelling of the entry with the same folded key.
    await answer(bridge, "dictionary_list", [{ value: "AYŞE YILMAZ", kind: "kisi" }]);
    expect(bridge.names()).toEqual(["dictionary_add", "dictionary_list"]);
    expect(bridge.callsOf("dictionary_add")[0].args).toEqual({ value: "AYŞE YILMAZ", kind: "kisi" });
    expect(result.current.dictionary).toEqual([{ value: "AYŞE YILMAZ", kind: "kisi" }]);
  });

  it.each([
    ["adding", (hook: ReturnType<typeof useMaskingSettings>) => hook.addParty("Mirvak A.Ş.", "kurum"), "dictionary_add"],
    ["removing", (hook: ReturnType<typeof useMaskingSettings>) => hook.removeParty("Ayşe Yılmaz"), "dictionary_remove"],
  ])("%s a name shows at once and the list comes back when the core refuses", async (_, run, command) => {
    const { bridge, result } = await loaded();
    act(() => void run(result.current));
    expect(result.current.dictionary).not.toEqual(names);
    await refuse(bridge, command, "Kasa kilitli. Önce kasayı açın.");
    expect(result.current.dictionary).toEqual(names);
    expect(result.current.error).toBe("Kasa kilitli. Önce kasayı açın.");
  });

  it("drops a load that answers after the vault closed", async () => {
    const bridge = installBridge();
    const { result, rerender } = renderHook((props: { enabled: boolean }) => useMaskingSettings(props), {
      initialProps: { enabled: true },
    });
    rerender({ enabled: false });
    await answer(bridge, "masking_settings_get", stored);
    await answer(bridge, "dictionary_list", names);
    expect(result.current.value).toEqual(DEFAULT_MASKING_SETTINGS);
    expect(result.current.dictionary).toEqual([]);
    // Closed, a change shows but calls nothing.
    await act(() => result.current.setEnabled(false));
    expect(result.current.value.enabled).toBe(false);
    expect(bridge.callsOf("masking_settings_set")).toHaveLength(0);
    await settle();
  });
});
