import {
  useLayoutEffect,
  useRef,
  type ComponentType,
  type KeyboardEvent,
  type ReactNode,
} from "react";
import type { QuotaItem } from "../bridge/types";
import type { AccountView } from "../models/accountView";
import { Badge, UsageBar } from "../widgets";
import type { SettingsSection } from "../models/settingsSection";
import { isTab, tabStops } from "../widgets/ModalLayer";
import { ACCOUNT_MENU_ID } from "./NavigationRail";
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
  /** Closes the menu and gives focus back to its button. */
  onClose(): void;
  /** Closes the menu as Tab moves focus on past it. */
  onTabOut(): void;
  onLock(): void;
  /** Given only when there is no account view. */
  onSignIn?: () => void;
  onSignOut(): void;
}

/** The quotas the menu lists, in the list's order. */
const MENU_QUOTAS = new Set(["dilekce", "inceleme"]);

/** The menu's items, in order. */
function menuItems(menu: HTMLElement | null): HTMLElement[] {
  return menu ? Array.from(menu.querySelectorAll<HTMLElement>("[role='menuitem']")) : [];
}

/** Where Tab goes from the menu: the first stop after it, or round to the first of all. */
function stopAfter(menu: HTMLElement): HTMLElement | null {
  const stops = tabStops(document.body).filter((stop) => !menu.contains(stop));
  const later = stops.find(
    (stop) => (menu.compareDocumentPosition(stop) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0,
  );
  return later ?? stops[0] ?? null;
}

/**
 * The pop-up of the rail's avatar: who is signed in, two quotas, settings, lock, sign-out. A
 * menu of the keyboard too: focus starts on the first item, the arrows, Home and End move among
 * the items, Escape closes it, Tab closes it and goes on.
 */
export function AccountMenu({
  account,
  quotas,
  onOpenSettings,
  onClose,
  onTabOut,
  onLock,
  onSignIn,
  onSignOut,
}: AccountMenuProps) {
  const menu = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    menuItems(menu.current)[0]?.focus({ preventScroll: true });
  }, []);

  const then = (action: () => void) => () => {
    onClose();
    action();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const items = menuItems(menu.current);
    const at = items.indexOf(document.activeElement as HTMLElement);
    const last = items.length - 1;
    let target: number | null = null;
    if (event.key === "ArrowDown") target = at < 0 || at === last ? 0 : at + 1;
    else if (event.key === "ArrowUp") target = at <= 0 ? last : at - 1;
    else if (event.key === "Home") target = 0;
    else if (event.key === "End") target = last;
    else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      onClose();
      return;
    } else if (isTab(event) && !event.altKey && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
      const next = event.shiftKey || !menu.current ? null : stopAfter(menu.current);
      if (next) {
        onTabOut();
        next.focus();
      } else {
        onClose();
      }
      return;
    }
    if (target === null || items.length === 0) return;
    event.preventDefault();
    items[target].focus();
  };

  const frame = (content: ReactNode) => (
    <div
      ref={menu}
      id={ACCOUNT_MENU_ID}
      className="account-menu"
      role="menu"
      aria-label="Hesap menüsü"
      onKeyDown={onKeyDown}
    >
      {content}
    </div>
  );

  if (!account) {
    return frame(
      <>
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
      </>,
    );
  }
  const shownQuotas = quotas.filter((quota) => MENU_QUOTAS.has(quota.id));
  return frame(
    <>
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
        tabIndex={-1}
        className="account-menu-item account-menu-signout"
        onClick={then(onSignOut)}
      >
        <SignOutIcon size={14} />
        <span>Oturumu kapat</span>
      </button>
    </>,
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
      tabIndex={-1}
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
