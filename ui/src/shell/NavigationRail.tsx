import type { ComponentType, ReactNode, Ref } from "react";
import { AppMark } from "../widgets";
import {
  CalendarIcon,
  CogIcon,
  FolderIcon,
  PageIcon,
  PersonIcon,
  ScalesIcon,
  SpeechBubbleIcon,
} from "../widgets/icons";

/** The id of the account menu, which its button controls. */
export const ACCOUNT_MENU_ID = "account-menu";

export type ViewKey = "sohbet" | "klasor" | "belge" | "karar" | "takvim";

export interface RailEntry {
  key: ViewKey;
  label: string;
  icon: ComponentType<{ size?: number; strokeWidth?: number }>;
}

export const RAIL_ENTRIES: RailEntry[] = [
  { key: "sohbet", label: "Sohbet", icon: SpeechBubbleIcon },
  { key: "klasor", label: "Klasör", icon: FolderIcon },
  { key: "belge", label: "Belge", icon: PageIcon },
  { key: "karar", label: "Karar", icon: ScalesIcon },
  { key: "takvim", label: "Takvim", icon: CalendarIcon },
];

export interface NavigationRailProps {
  active: ViewKey;
  onSelect(key: ViewKey): void;
  onOpenSettings(): void;
  onOpenAccount(): void;
  accountOpen: boolean;
  avatarRef?: Ref<HTMLButtonElement>;
  /** The open account menu, placed right after its button so that it follows it in order. */
  accountMenu?: ReactNode;
  entries?: RailEntry[];
  /** The account's initials; empty or none draws a person. */
  initials: string | null;
}

/** The dark column at the left: the mark, the five views, the settings and the account. */
export function NavigationRail({
  active,
  onSelect,
  onOpenSettings,
  onOpenAccount,
  accountOpen,
  avatarRef,
  accountMenu,
  entries = RAIL_ENTRIES,
  initials,
}: NavigationRailProps) {
  return (
    <nav className="rail">
      <AppMark variant="rail" />
      <span className="rail-mark-gap" />
      {entries.map(({ key, label, icon: Icon }) => (
        <button
          key={key}
          type="button"
          className={`rail-entry${key === active ? " rail-entry-current" : ""}`}
          aria-current={key === active ? "page" : undefined}
          onClick={() => onSelect(key)}
        >
          <Icon size={17} />
          <span className="rail-entry-label">{label}</span>
        </button>
      ))}
      <span className="rail-stretch" />
      <button type="button" className="rail-entry" onClick={onOpenSettings}>
        <CogIcon size={17} />
        <span className="rail-entry-label">Ayarlar</span>
      </button>
      <button
        ref={avatarRef}
        type="button"
        className={`rail-avatar${accountOpen ? " rail-avatar-open" : ""}`}
        aria-label="Hesap menüsü"
        aria-haspopup="menu"
        aria-expanded={accountOpen}
        aria-controls={accountOpen ? ACCOUNT_MENU_ID : undefined}
        onClick={onOpenAccount}
      >
        {initials ? initials : <PersonIcon size={15} />}
      </button>
      {accountMenu}
    </nav>
  );
}
