import { useRef, useState, type ReactNode } from "react";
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
import { CrossIcon } from "../widgets/icons";

/** The settings panel's inputs but the section, which the shell holds. */
export type ShellSettings = Omit<SettingsOverlayProps, "section" | "sections" | "onSelectSection">;

export interface MainShellProps {
  /** The view drawn for each rail key; given a way to switch views, for actions that move on. */
  views: Record<ViewKey, ReactNode> | ((showView: (key: ViewKey) => void) => Record<ViewKey, ReactNode>);
  /** The update offer, while a version was found. */
  update: UpdateBannerProps | null;
  /** The first hook error present, shown across the window. */
  errorText: string | null;
  /** A note across the window until the user closes it. */
  notice?: { text: string; onDismiss(): void } | null;
  /**
   * Called before the view changes from `from` to `to`; `go` makes the change (at once, or once
   * the user has said what becomes of what the view holds). Without it the view changes at once.
   */
  onLeaveView?: (from: ViewKey, to: ViewKey, go: () => void) => void;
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
  const { views, update, errorText, notice, account, quotas, settings, onLeaveView } = props;
  const [view, setView] = useState<ViewKey>("sohbet");
  const [menuOpen, setMenuOpen] = useState(false);
  const [section, setSection] = useState<SettingsSection | null>(null);
  const avatar = useRef<HTMLButtonElement>(null);
  const [restoreNoticeSeen, setRestoreNoticeSeen] = useState(false);

  const showView = (key: ViewKey) => {
    if (key === view) return;
    if (onLeaveView) onLeaveView(view, key, () => setView(key));
    else setView(key);
  };
  // Closing the menu gives focus back to its button, so that what an item opens returns it
  // there too.
  const closeMenu = () => {
    setMenuOpen(false);
    avatar.current?.focus({ preventScroll: true });
  };
  const openSettings = (key: SettingsSection) => {
    closeMenu();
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
      {notice && (
        <p className="notice-banner" role="status">
          <span className="notice-banner-text">{notice.text}</span>
          <button
            type="button"
            className="notice-banner-close"
            aria-label="Bildirimi kapat"
            onClick={notice.onDismiss}
          >
            <CrossIcon size={12} />
          </button>
        </p>
      )}
      <div className="main-row">
        <NavigationRail
          active={view}
          onSelect={showView}
          onOpenSettings={() => openSettings("genel")}
          onOpenAccount={() => setMenuOpen(!menuOpen)}
          accountOpen={menuOpen}
          avatarRef={avatar}
          initials={account?.initials || null}
          accountMenu={
            menuOpen && (
              <>
                <button
                  type="button"
                  className="account-menu-closer"
                  aria-label="Menüyü kapat"
                  tabIndex={-1}
                  onClick={() => setMenuOpen(false)}
                />
                <div className="account-menu-holder">
                  <AccountMenu
                    account={account}
                    quotas={quotas}
                    settingsSection={section}
                    onOpenSettings={openSettings}
                    onClose={closeMenu}
                    onTabOut={() => setMenuOpen(false)}
                    onLock={props.onLock}
                    onSignIn={account ? undefined : props.onSignIn}
                    onSignOut={props.onSignOut}
                  />
                </div>
              </>
            )
          }
        />
        <main className="main-view">
          {(typeof views === "function" ? views(showView) : views)[view]}
        </main>
      </div>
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
