import type { ComponentType, ReactNode } from "react";
import type { QuotaItem } from "../bridge/types";
import type { AccountView } from "../models/accountView";
import { Badge, UsageBar } from "../widgets";
import type { SettingsSection } from "../models/settingsSection";
import {
  BarChartIcon,
  ChevronRightIcon,
  CogIcon,
  PadlockIcon,
  PersonIcon,
  SignInIcon,
  SignOutIcon,
} from "../widgets/icons";

export interface AccountMenuProps {
  account: AccountView | null;
  quotas: QuotaItem[];
  /** The settings section shown, if any (the menu highlights nothing else by it). */
  settingsSection: SettingsSection | null;
  onOpenSettings(section: SettingsSection): void;
  onClose(): void;
  onLock(): void;
  /** Given only when there is no account view. */
  onSignIn?: () => void;
  onSignOut(): void;
}

/** The quotas the menu lists, in the list's order. */
const MENU_QUOTAS = new Set(["dilekce", "inceleme"]);

/** The pop-up of the rail's avatar: who is signed in, two quotas, settings, lock, sign-out. */
export function AccountMenu({
  account,
  quotas,
  onOpenSettings,
  onClose,
  onLock,
  onSignIn,
  onSignOut,
}: AccountMenuProps) {
  const then = (action: () => void) => () => {
    onClose();
    action();
  };
  if (!account) {
    return (
      <div className="account-menu" role="menu">
        {onSignIn && (
          <MenuItem icon={SignInIcon} highlighted onClick={then(onSignIn)}>
            Mirvak hesabıyla giriş yap
          </MenuItem>
        )}
        <MenuItem icon={CogIcon} onClick={then(() => onOpenSettings("genel"))}>
          Ayarlar
        </MenuItem>
        <hr className="account-menu-line" />
        <MenuItem icon={PadlockIcon} onClick={then(onLock)}>
          Kasayı kilitle
        </MenuItem>
      </div>
    );
  }
  const shownQuotas = quotas.filter((quota) => MENU_QUOTAS.has(quota.id));
  return (
    <div className="account-menu" role="menu">
      <div className="account-menu-head">
        <span className="account-menu-avatar">
          {account.initials || <PersonIcon size={17} />}
        </span>
        <div className="account-menu-who">
          <div className="account-menu-name">{account.name}</div>
          <div className="account-menu-email">{account.email}</div>
        </div>
      </div>
      <hr className="account-menu-line" />
      <div className="account-menu-plan">
        <div className="account-menu-plan-row">
          <Badge tone="local">
            {`${account.plan ?? "Paket yok"}${account.period ? ` · ${account.period}` : ""}`}
          </Badge>
          {account.renewalShort && (
            <span className="account-menu-renewal">{account.renewalShort}</span>
          )}
        </div>
        {shownQuotas.map((quota) => (
          <QuotaRow key={quota.id} quota={quota} />
        ))}
      </div>
      <hr className="account-menu-line" />
      <MenuItem icon={PersonIcon} highlighted onClick={then(() => onOpenSettings("hesap"))}>
        Hesap
      </MenuItem>
      <MenuItem icon={BarChartIcon} onClick={then(() => onOpenSettings("kullanim"))}>
        Kullanım ve limitler
      </MenuItem>
      <MenuItem icon={CogIcon} shortcut="⌘ ," onClick={then(() => onOpenSettings("genel"))}>
        Ayarlar
      </MenuItem>
      <MenuItem icon={PadlockIcon} onClick={then(onLock)}>
        Kasayı kilitle
      </MenuItem>
      <hr className="account-menu-line" />
      <button
        type="button"
        role="menuitem"
        className="account-menu-item account-menu-signout"
        onClick={then(onSignOut)}
      >
        <SignOutIcon size={14} />
        <span>Oturumu kapat</span>
      </button>
    </div>
  );
}

function QuotaRow({ quota }: { quota: QuotaItem }) {
  const nearLimit = quota.limit !== null && quota.limit > 0 && quota.used / quota.limit >= 0.8;
  return (
    <div className="account-menu-quota">
      <div className="account-menu-quota-row">
        <span>{quota.label}</span>
        <span className={`account-menu-quota-count${nearLimit ? " near-limit" : ""}`}>
          {quota.limit === null ? quota.used : `${quota.used} / ${quota.limit}`}
        </span>
      </div>
      {quota.limit !== null && <UsageBar used={quota.used} limit={quota.limit} />}
    </div>
  );
}

interface MenuItemProps {
  icon: ComponentType<{ size?: number }>;
  highlighted?: boolean;
  shortcut?: string;
  onClick(): void;
  children: ReactNode;
}

function MenuItem({ icon: Icon, highlighted, shortcut, onClick, children }: MenuItemProps) {
  return (
    <button
      type="button"
      role="menuitem"
      className={`account-menu-item${highlighted ? " account-menu-item-highlighted" : ""}`}
      onClick={onClick}
    >
      <Icon size={14} />
      <span className="account-menu-label">{children}</span>
      {shortcut ? (
        <span className="account-menu-shortcut">{shortcut}</span>
      ) : (
        <ChevronRightIcon size={14} />
      )}
    </button>
  );
}
