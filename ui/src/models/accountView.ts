import type { AccountProfile } from "../bridge/types";
import { upperTr } from "../text/turkish";

/** The account as the menu and the settings show it. */
export interface AccountView {
  name: string;
  email: string;
  initials: string;
  plan: string | null;
  period: string | null;
  renewal?: string;
  renewalShort?: string;
}

/** The account view while signed in without a profile. */
export const OFFLINE_ACCOUNT: AccountView = {
  name: "Mirvak hesabı",
  email: "Hesap bilgisi alınamadı — çevrimdışı",
  initials: "",
  plan: null,
  period: null,
};

const fullDate = new Intl.DateTimeFormat("tr-TR", {
  day: "numeric",
  month: "long",
  year: "numeric",
});
const dayMonth = new Intl.DateTimeFormat("tr-TR", { day: "numeric", month: "long" });

export function accountView(profile: AccountProfile): AccountView {
  const firstOfEmail = Array.from(profile.email)[0] ?? "";
  const view: AccountView = {
    name: profile.name || profile.email,
    email: profile.email,
    initials: profile.initials || upperTr(firstOfEmail),
    plan: profile.plan,
    period: profile.period,
  };
  const renews = profile.renewsAt === null ? NaN : new Date(profile.renewsAt).getTime();
  if (!Number.isNaN(renews)) {
    view.renewal = `${fullDate.format(renews)} tarihinde yenilenir`;
    view.renewalShort = `${dayMonth.format(renews)} tarihinde yenilenir`;
  }
  return view;
}
