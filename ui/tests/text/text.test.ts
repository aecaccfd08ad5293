import { describe, expect, it } from "vitest";
import {
  errorText,
  formatCount,
  formatFileSize,
  percentAccusative,
  relativeTimeLabel,
  titleFromFirstLine,
  upperTr,
} from "../../src/text";
import { IpcError } from "../../src/bridge/ipc";

describe("titleFromFirstLine", () => {
  const sixty = "a".repeat(60);
  it.each([
    ["a first line of exactly 60 characters whole", sixty, sixty],
    ["59 characters and … of a 61-character line", "b".repeat(61), `${"b".repeat(59)}…`],
    ["the default for white space only", "   \n\t ", "Yeni sohbet"],
    ["the first line, trimmed", "  \n  Kira davası  \r\nikinci satır", "Kira davası"],
    ["the first line after a carriage return", "Tebligat\rikinci", "Tebligat"],
  ])("gives %s", (_, text, title) => {
    expect(titleFromFirstLine(text)).toBe(title);
  });

  it("never cuts an emoji in two at the 59th unit", () => {
    // 58 letters, then an emoji whose two halves are units 59 and 60.
    const title = titleFromFirstLine(`${"c".repeat(58)}😀 ve devamı`);
    expect(title).toBe(`${"c".repeat(58)}…`);
    expect(title.isWellFormed()).toBe(true);
  });

  it("keeps an emoji that ends exactly at the 59th unit", () => {
    const title = titleFromFirstLine(`${"d".repeat(57)}😀 ve devamı`);
    expect(title).toBe(`${"d".repeat(57)}😀…`);
  });
});

describe("relativeTimeLabel", () => {
  const now = new Date(2025, 7, 14, 10, 30);
  it.each([
    ["today: the time of day", new Date(2025, 7, 14, 9, 5), "09:05"],
    ["yesterday 23:59: Dün", new Date(2025, 7, 13, 23, 59), "Dün"],
    ["yesterday 00:00: Dün", new Date(2025, 7, 13, 0, 0), "Dün"],
    ["earlier: day and short month", new Date(2025, 7, 3, 12, 0), "3 Ağu"],
    ["a later day: the time", new Date(2025, 7, 15, 14, 2), "14:02"],
  ])("%s", (_, time, label) => {
    expect(relativeTimeLabel(time.toISOString(), now)).toBe(label);
  });

  it("is empty for an unreadable time", () => {
    expect(relativeTimeLabel("dün akşam", now)).toBe("");
  });
});

describe("Turkish forms", () => {
  it("upper-cases by Turkish rules", () => {
    expect(upperTr("kişi adı")).toBe("KİŞİ ADI");
    expect(upperTr("ılık")).toBe("ILIK");
  });

  it.each([
    [0, "1 KB"],
    [1, "1 KB"],
    [10_240, "10 KB"],
    [1_048_575, "1024 KB"],
    [1_048_576, "1 MB"],
    [1_572_864, "1,5 MB"],
    [5_347_738, "5,1 MB"],
  ])("formatFileSize(%i) is %s", (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });

  it("groups digits the Turkish way", () => {
    expect(formatCount(12508)).toBe("12.508");
  });

  it("errorText gives an error's message or the value as text", () => {
    expect(errorText(new IpcError("belge bulunamadı"))).toBe("belge bulunamadı");
    expect(errorText("düz metin")).toBe("düz metin");
    expect(errorText(undefined)).toBe("undefined");
  });
});

describe("percentAccusative", () => {
  // The ending follows the last word read aloud, not the last digit's shape.
  it.each([
    [0, "%0'ını"],
    [1, "%1'ini"],
    [2, "%2'sini"],
    [3, "%3'ünü"],
    [4, "%4'ünü"],
    [5, "%5'ini"],
    [6, "%6'sını"],
    [7, "%7'sini"],
    [8, "%8'ini"],
    [9, "%9'unu"],
    [10, "%10'unu"],
    [20, "%20'sini"],
    [30, "%30'unu"],
    [40, "%40'ını"],
    [50, "%50'sini"],
    [60, "%60'ını"],
    [70, "%70'ini"],
    [80, "%80'ini"],
    [90, "%90'ını"],
    [100, "%100'ünü"],
    [86, "%86'sını"],
    [99, "%99'unu"],
    [1000, "%1000'ini"],
    [1500, "%1500'ünü"],
    [2000000, "%2000000'unu"],
  ])("reads %i as %s", (percent, text) => {
    expect(percentAccusative(percent)).toBe(text);
  });
});
