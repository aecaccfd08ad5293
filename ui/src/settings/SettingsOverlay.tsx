import type { QuotaItem } from "../bridge/types";
import { AccountSection } from "./AccountSection";
import { AdvancedSection } from "./AdvancedSection";
import { GeneralSection } from "./GeneralSection";
import { PrivacySection } from "./PrivacySection";
import { SECTION_ENTRIES } from "./sections";
import { UsageSection } from "./UsageSection";
import { VaultSection, type VaultPanel } from "./VaultSection";
import { ScreenCardTitle } from "../widgets/ScreenCard";
import type { AccountView } from "../models/accountView";
import type { MaskingSettingsHook } from "../hooks/useMaskingSettings";
import type { SettingsSection } from "../models/settingsSection";
import "./settings.css";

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
  vault: VaultPanel;
  /** Advanced: reveal the vault file; destroy the vault (none once destroyed, else the core's text). */
  onReveal(): void;
  onDestroy(confirmation: string): Promise<string | null>;
  /** Account. */
  account: AccountView | null;
  quotas: QuotaItem[];
  openWeb(path: string): void;
  signOut(): Promise<void>;
}

/**
 * The settings panel: the sections at the left, the chosen one at the right. Only the backdrop
 * around it closes it. A section starts afresh each time it is shown.
 */
export function SettingsOverlay(props: SettingsOverlayProps) {
  const { section, sections, onSelectSection, account } = props;
  const shown = SECTION_ENTRIES.filter((entry) => sections.includes(entry.key));
  return (
    <section className="settings-panel" aria-label="Ayarlar">
      <ScreenCardTitle title="Ayarlar" />
      <div className="settings-body">
        <nav className="settings-nav" aria-label="Ayar bölümleri">
          {shown.map(({ key, label, icon: Icon }) => (
            <button
              key={key}
              type="button"
              className="settings-nav-item"
              aria-current={key === section ? "page" : undefined}
              onClick={() => onSelectSection(key)}
            >
              <Icon size={14} />
              {label}
            </button>
          ))}
        </nav>
        <div className="settings-content scrollbar-slim" key={section}>
          {section === "genel" ? (
            <GeneralSection version={props.version} checkNow={props.checkNow} />
          ) : section === "gizlilik" ? (
            <PrivacySection masking={props.masking} />
          ) : section === "kasa" ? (
            <VaultSection vault={props.vault} />
          ) : section === "hesap" ? (
            account && sections.includes("hesap") ? (
              <AccountSection account={account} openWeb={props.openWeb} signOut={props.signOut} />
            ) : null
          ) : section === "kullanim" ? (
            account && sections.includes("kullanim") ? (
              <UsageSection account={account} quotas={props.quotas} openWeb={props.openWeb} />
            ) : null
          ) : (
            <AdvancedSection
              path={props.vault.path}
              onReveal={props.onReveal}
              onDestroy={props.onDestroy}
            />
          )}
        </div>
      </div>
    </section>
  );
}
