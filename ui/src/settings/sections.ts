import type { ComponentType } from "react";
import type { SettingsSection } from "../models/settingsSection";
import {
  BarChartIcon,
  PadlockIcon,
  PersonIcon,
  ShieldIcon,
  SlidersIcon,
  TerminalSquareIcon,
} from "../widgets/icons";

export interface SectionEntry {
  key: SettingsSection;
  label: string;
  icon: ComponentType<{ size?: number }>;
}

/** The settings sections in their order. */
export const SECTION_ENTRIES: readonly SectionEntry[] = [
  { key: "genel", label: "Genel", icon: SlidersIcon },
  { key: "gizlilik", label: "Gizlilik ve Maskeleme", icon: ShieldIcon },
  { key: "kasa", label: "Kasa", icon: PadlockIcon },
  { key: "hesap", label: "Hesap", icon: PersonIcon },
  { key: "kullanim", label: "Kullanım", icon: BarChartIcon },
  { key: "gelismis", label: "Gelişmiş", icon: TerminalSquareIcon },
];

/** The idle times the vault may lock after; 0 is no lock. */
export const AUTO_LOCK_CHOICES: readonly { minutes: number; label: string }[] = [
  { minutes: 0, label: "Kapalı" },
  { minutes: 5, label: "5 dakika" },
  { minutes: 15, label: "15 dakika" },
  { minutes: 30, label: "30 dakika" },
  { minutes: 60, label: "1 saat" },
];
