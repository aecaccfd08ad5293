import type { KeyMode, QuotaItem } from "../bridge/types";
import { ScreenCardTitle } from "../shell/ScreenCard";
import type { AccountView } from "../hooks/accountView";
import type { MaskingSettingsHook } from "../hooks/useMaskingSettings";
import type { SettingsSection } from "../shell/SettingsLayer";

/** What the shell hands the settings panel. */
export interface SettingsOverlayProps {
  section: SettingsSection;
  sections: SettingsSection[];
  onSelectSection(section: SettingsSection): void;
  /** Privacy: the masking settings and the party-name dictionary. */
  masking: MaskingSettingsHook;
  /** General: the application's version and the manual update check. */
  version: string | null;
  checkNow(): Promise<"available" | "latest" | "error">;
  /** Vault. */
  vault: {
    mode: KeyMode | null;
    path: string | null;
    autoLockMinutes: number;
    busy: boolean;
    error: string | null;
    notice: string | null;
    setPassword(current: string | null, newPassword: string): Promise<boolean>;
    removePassword(current: string): Promise<boolean>;
    setAutoLock(minutes: number): Promise<void>;
    backup(): Promise<void>;
  };
  /** Advanced: reveal the vault file; destroy the vault (none once destroyed, else the core's text). */
  onReveal(): void;
  onDestroy(confirmation: string): Promise<string | null>;
  /** Account. */
  account: AccountView | null;
  quotas: QuotaItem[];
  openWeb(path: string): void;
  signOut(): Promise<void>;
}

/** The settings panel, over the whole window. */
export function SettingsOverlay({ section }: SettingsOverlayProps) {
  return (
    <section className="settings-overlay-placeholder" aria-label="Ayarlar">
      <ScreenCardTitle title="Ayarlar" />
      <p className="view-placeholder">{section}</p>
    </section>
  );
}
