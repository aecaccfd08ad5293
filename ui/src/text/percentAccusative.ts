// "%80'ini", "%90'ını": the accusative of the possessive after a number. Its ending follows the
// last word spoken of the number (seksen, doksan), so the digits alone do not decide it.

const ONES = ["", "ini", "sini", "ünü", "ünü", "ini", "sını", "sini", "ini", "unu"]; // bir … dokuz
const TENS = ["", "unu", "sini", "unu", "ını", "sini", "ını", "ini", "ini", "ını"]; // on … doksan

/** The ending after the apostrophe for a whole number read aloud: 3 gives "ünü", 6 "sını". */
export function accusativeEnding(value: number): string {
  let n = Math.abs(Math.trunc(value));
  if (n === 0) return "ını"; // sıfır
  if (n % 10 !== 0) return ONES[n % 10];
  if (n % 100 !== 0) return TENS[(n % 100) / 10];
  if (n % 1000 !== 0) return "ünü"; // yüz
  // Thousands, millions, billions: the last group read decides (bin, milyon, milyar).
  let word = 0;
  while (n % 1000 === 0 && word < 3) {
    n /= 1000;
    word += 1;
  }
  return ["", "ini", "unu", "ını"][word];
}

/** A percentage in the accusative: "%80'ini". */
export const percentAccusative = (percent: number) => `%${percent}'${accusativeEnding(percent)}`;
