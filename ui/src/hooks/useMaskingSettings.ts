import { useCallback, useEffect, useState } from "react";
import * as core from "../bridge/commands";
import type { DictionaryEntry, MaskingSettings } from "../bridge/types";
import { errorText } from "../text/errorText";
import { DEFAULT_MASKING_SETTINGS } from "../models/maskingKinds";
import { useLatest } from "./useLatest";

export interface MaskingSettingsHook {
  value: MaskingSettings;
  dictionary: DictionaryEntry[];
  error: string | null;
  setEnabled(enabled: boolean): Promise<void>;
  setRule(kind: string, on: boolean): Promise<void>;
  setAskBeforeSend(ask: boolean): Promise<void>;
  addParty(value: string, kind: string): Promise<void>;
  removeParty(value: string): Promise<void>;
}

/**
 * The masking settings and the party-name dictionary. Changes show at once and are set back
 * when the core refuses them.
 */
export function useMaskingSettings({ enabled }: { enabled: boolean }): MaskingSettingsHook {
  const [value, setValue] = useState<MaskingSettings>(DEFAULT_MASKING_SETTINGS);
  const [dictionary, setDictionary] = useState<DictionaryEntry[]>([]);
  const [error, setError] = useState<string | null>(null);
  const latestRef = useLatest({ value, dictionary, enabled });

  useEffect(() => {
    if (!enabled) return;
    let current = true;
    Promise.all([core.maskingSettingsGet(), core.dictionaryList()]).then(
      ([settings, names]) => {
        if (!current) return;
        setValue(settings);
        setDictionary(names);
        setError(null);
      },
      (failure: unknown) => {
        if (current) setError(errorText(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [enabled]);

  const change = useCallback(
    async (edit: (settings: MaskingSettings) => MaskingSettings) => {
      const previous = latestRef.current.value;
      const next = edit(previous);
      latestRef.current.value = next;
      setValue(next);
      if (!latestRef.current.enabled) return;
      try {
        await core.maskingSettingsSet(next);
        setError(null);
      } catch (failure) {
        latestRef.current.value = previous;
        setValue(previous);
        setError(errorText(failure));
      }
    },
    [latestRef],
  );

  const setEnabled = useCallback(
    (on: boolean) => change((settings) => ({ ...settings, enabled: on })),
    [change],
  );
  const setAskBeforeSend = useCallback(
    (ask: boolean) => change((settings) => ({ ...settings, askBeforeSend: ask })),
    [change],
  );
  const setRule = useCallback(
    (kind: string, on: boolean) =>
      change((settings) => ({ ...settings, rules: { ...settings.rules, [kind]: on } })),
    [change],
  );

  // Shows `next` at once, runs the command, then reads the list back from the core.
  const changeDictionary = useCallback(
    async (next: DictionaryEntry[], run: () => Promise<unknown>) => {
      const previous = latestRef.current.dictionary;
      latestRef.current.dictionary = next;
      setDictionary(next);
      if (!latestRef.current.enabled) return;
      try {
        await run();
        const names = await core.dictionaryList();
        latestRef.current.dictionary = names;
        setDictionary(names);
        setError(null);
      } catch (failure) {
        latestRef.current.dictionary = previous;
        setDictionary(previous);
        setError(errorText(failure));
      }
    },
    [latestRef],
  );

  const addParty = useCallback(
    async (typed: string, kind: string) => {
      const name = typed.trim();
      const names = latestRef.current.dictionary;
      if (name.length === 0 || names.some((entry) => entry.value === name)) return;
      await changeDictionary([...names, { value: name, kind }], () =>
        core.dictionaryAdd(name, kind),
      );
    },
    [changeDictionary, latestRef],
  );

  const removeParty = useCallback(
    async (name: string) => {
      const names = latestRef.current.dictionary.filter((entry) => entry.value !== name);
      await changeDictionary(names, () => core.dictionaryRemove(name));
    },
    [changeDictionary, latestRef],
  );

  return { value, dictionary, error, setEnabled, setRule, setAskBeforeSend, addParty, removeParty };
}
