import type { ReactNode } from "react";

export type SettingsSection = "genel" | "gizlilik" | "kasa" | "hesap" | "kullanim" | "gelismis";

/** The sections offered: the account's two only while there is an account view. */
export function settingsSections(hasAccount: boolean): SettingsSection[] {
  return hasAccount
    ? ["genel", "gizlilik", "kasa", "hesap", "kullanim", "gelismis"]
    : ["genel", "gizlilik", "kasa", "gelismis"];
}

export interface SettingsLayerProps {
  onClose(): void;
  children: ReactNode;
}

/** Covers the whole window above everything: a dimmed backdrop and the centred settings panel. */
export function SettingsLayer({ onClose, children }: SettingsLayerProps) {
  return (
    <div className="settings-layer">
      <button
        type="button"
        className="settings-backdrop"
        aria-label="Ayarları kapat"
        onClick={onClose}
      />
      <div className="settings-holder">{children}</div>
    </div>
  );
}
