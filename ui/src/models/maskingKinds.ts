import type { EntityKind, MaskingSettings } from "../bridge/types";

export interface MaskingKind {
  kind: EntityKind;
  label: string;
  example: string;
  mediumConfidence: boolean;
  defaultOn: boolean;
}

/** The seven masking kinds in the order the settings list them. */
export const MASKING_KINDS: readonly MaskingKind[] = [
  { kind: "tckn", label: "T.C. kimlik no", example: "[TCKN_1]", mediumConfidence: false, defaultOn: true },
  { kind: "vkn", label: "Vergi no ve IBAN", example: "[VKN_1]", mediumConfidence: false, defaultOn: true },
  { kind: "tel", label: "Telefon ve e-posta", example: "[TEL_1]", mediumConfidence: false, defaultOn: true },
  { kind: "esas", label: "Esas / karar no", example: "[ESAS_1]", mediumConfidence: false, defaultOn: true },
  { kind: "kisi", label: "Kişi adı", example: "[KİŞİ_1]", mediumConfidence: true, defaultOn: true },
  { kind: "kurum", label: "Kurum / şirket", example: "[KURUM_1]", mediumConfidence: true, defaultOn: true },
  { kind: "adres", label: "Adres", example: "[ADRES_1]", mediumConfidence: false, defaultOn: false },
];

/** What the page assumes before it has read the stored settings: the core's defaults. */
export const DEFAULT_MASKING_SETTINGS: MaskingSettings = {
  enabled: true,
  askBeforeSend: true,
  rules: Object.fromEntries(MASKING_KINDS.map((entry) => [entry.kind, entry.defaultOn])),
};
