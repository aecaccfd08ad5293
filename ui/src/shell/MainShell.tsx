import { useState, type ReactNode } from "react";
import type { QuotaItem } from "../bridge/types";
import { SettingsOverlay, type SettingsOverlayProps } from "../settings/SettingsOverlay";
import type { AccountView } from "../models/accountView";
import { AccountMenu } from "./AccountMenu";
import { NavigationRail, type ViewKey } from "./NavigationRail";
import { RestoredKeyNotice } from "./RestoredKeyNotice";
import { settingsSections, type SettingsSection } from "../models/settingsSection";
import { SettingsLayer } from "./SettingsLayer";
import { TitleBar, VaultPill } from "./TitleBar";
import { UpdateBanner, type UpdateBannerProps } from "./UpdateBanner";

/** The settings panel's inputs but the section, which the shell holds. */
export type ShellSettings = Omit<SettingsOverlayProps, "section" | "sections" | "onSelectSection">;

export interface MainShellProps {
  /** The view drawn for each rail key; given a way to switch views, for actions that move on. */
  views: Record<ViewKey, ReactNode> | ((showView: (key: ViewKey) => void) => Record<ViewKey, ReactNode>);
  /** The update offer, while a version was found. */
  update: UpdateBannerProps | null;
  /** The first hook error present, shown across the window. */
  errorText: string | null;
  account: AccountView | null;
  quotas: QuotaItem[];
  /** The vault's first unlock after a restore put its key into the key store: told once. */
  restoredToKeychain?: boolean;
  onLock(): void;
  onSignIn(): void;
  onSignOut(): void;
  settings: ShellSettings;
  /** Dialogs of the shell (send preview, history, cloud copy), over the whole window. */
  dialogs?: ReactNode;
}

/** The working layout once the vault is open. */
export function MainShell(props: MainShellProps) {
  const { views, update, errorText, account, quotas, settings } = props;
  const [view, setView] = useState<ViewKey>("sohbet");
  const [menuOpen, setMenuOpen] = useState(false);
  const [section, setSection] = useState<SettingsSection | null>(null);
  const [restoreNoticeSeen, setRestoreNoticeSeen] = useState(false);

  const openSettings = (key: SettingsSection) => {
    setMenuOpen(false);
    setSection(key);
  };

  return (
    <div className="main-shell">
      <TitleBar>
        <VaultPill />
      </TitleBar>
      {update && <UpdateBanner {...update} />}
      {props.restoredToKeychain && !restoreNoticeSeen && (
        <RestoredKeyNotice
          onSetPassword={() => {
            setRestoreNoticeSeen(true);
            openSettings("kasa");
          }}
          onDismiss={() => setRestoreNoticeSeen(true)}
        />
      )}
      {errorText && <p className="error-banner">{errorText}</p>}
      <div className="main-row">
        <NavigationRail
          active={view}
          onSelect={setView}
          onOpenSettings={() => openSettings("genel")}
          onOpenAccount={() => setMenuOpen(!menuOpen)}
          accountOpen={menuOpen}
          initials={account?.initials || null}
        />
        <main className="main-view">
          {(typeof views === "function" ? views(setView) : views)[view]}
        </main>
      </div>
      {menuOpen && (
        <>
          <button
            type="button"
            className="account-menu-closer"
            aria-label="Menüyü kapat"
            onClick={() => setMenuOpen(false)}
          />
          <div className="account-menu-holder">
            <AccountMenu
              account={account}
              quotas={quotas}
              settingsSection={section}
              onOpenSettings={openSettings}
              onClose={() => setMenuOpen(false)}
              onLock={props.onLock}
              onSignIn={account ? undefined : props.onSignIn}
              onSignOut={props.onSignOut}
            />
          </div>
        </>
      )}
      {props.dialogs}
      {section && (
        <SettingsLayer onClose={() => setSection(null)}>
          <SettingsOverlay
            {...settings}
            section={section}
            sections={settingsSections(account !== null)}
            onSelectSection={setSection}
          />
        </SettingsLayer>
      )}
    </div>
  );
}
