// The core's one source of the rule (config/app.json); only this number is taken from the file.
import { vault } from "../../../config/app.json";

/** The fewest characters a new master password may have. */
export const MIN_PASSWORD_CHARS: number = vault.minPasswordChars;

/** Characters as the core counts them: code points, so an emoji is one, not two. */
export function passwordChars(password: string): number {
  return Array.from(password).length;
}

export interface NewPasswordCheck {
  /** Something is typed but it is too short: time to say so. */
  tooShort: boolean;
  /** Long enough and repeated exactly. */
  acceptable: boolean;
}

/** The rule for a new master password and its repetition. */
export function checkNewPassword(password: string, repeat: string): NewPasswordCheck {
  const chars = passwordChars(password);
  return {
    tooShort: chars > 0 && chars < MIN_PASSWORD_CHARS,
    acceptable: chars >= MIN_PASSWORD_CHARS && password === repeat,
  };
}

/** The words under a new password that is too short. */
export const TOO_SHORT_TEXT = `Parola en az ${MIN_PASSWORD_CHARS} karakter olmalı.`;
/** The hint inside the new password's field: `Ana parola (en az 8 karakter)`. */
export const minCharsHint = (field: string) => `${field} (en az ${MIN_PASSWORD_CHARS} karakter)`;
