import { describe, expect, it } from "vitest";
import type { MaskEntry } from "../../src/bridge/types";
import { splitByMapping } from "../../src/text/splitByMapping";

const entry = (token: string, real: string): MaskEntry => ({ token, real, kind: "esas", kindLabel: "Esas no" });
const shape = (text: string, entries: MaskEntry[]) =>
  splitByMapping(text, entries).map((s) => (s.type === "entity" ? `<${s.value}|${s.token}>` : s.value));

describe("finding the real values of a mapping in a text", () => {
  it.each([
    ["the longer value first, the shorter not inside it", "2024/187 ve 2024/18",
      [entry("[E_1]", "2024/18"), entry("[E_2]", "2024/187")], ["<2024/187|[E_2]>", " ve ", "<2024/18|[E_1]>"]],
    ["inside a longer word, same case only", "Demirci demir", [entry("[K_1]", "Demir")], ["<Demir|[K_1]>", "ci demir"]],
    ["an empty real value is ignored", "metin", [entry("[K_1]", "")], ["metin"]],
    ["no entries: one text segment", "metin", [], ["metin"]],
    ["no empty segment at either end", "Ali ve Ali", [entry("[K_1]", "Ali")], ["<Ali|[K_1]>", " ve ", "<Ali|[K_1]>"]],
    ["occurrences of one value do not overlap", "aaaa", [entry("[K_1]", "aa")], ["<aa|[K_1]>", "<aa|[K_1]>"]],
    ["equal lengths keep the given order", "abc", [entry("[X]", "ab"), entry("[Y]", "bc")], ["<ab|[X]>", "c"]],
    ["an empty text with entries", "", [entry("[K_1]", "Ali")], [""]],
  ])("%s", (_label, text, entries, expected) => {
    expect(shape(text, entries)).toEqual(expected);
  });

  it("leaves the given entries in their order", () => {
    const given = [entry("[E_1]", "2024/18"), entry("[E_2]", "2024/187")];
    splitByMapping("2024/187", given);
    expect(given.map((e) => e.token)).toEqual(["[E_1]", "[E_2]"]);
  });
});
