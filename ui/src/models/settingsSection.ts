/** The sections of the settings panel. */
export type SettingsSection = "genel" | "gizlilik" | "kasa" | "hesap" | "kullanim" | "gelismis";

/** The sections offered: the account's two only while there is an account view. */
export function settingsSections(hasAccount: boolean): SettingsSection[] {
  return hasAccount
    ? ["genel", "gizlilik", "kasa", "hesap", "kullanim", "gelismis"]
    : ["genel", "gizlilik", "kasa", "gelismis"];
}
