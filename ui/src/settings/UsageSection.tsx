import type { QuotaItem } from "../bridge/types";
import type { AccountView } from "../models/accountView";
import { percentAccusative } from "../text/percentAccusative";
import { Badge, Button, Note, UsageBar } from "../widgets";
import { ArrowOutIcon, PadlockIcon, WarningIcon } from "../widgets/icons";

const NEAR_FULL = 0.8;

/**
 * The quota used the most, among those with a limit above 0 (the earlier one on a tie), with
 * its share of the limit; none when there is no such quota.
 */
export function fullestQuota(quotas: QuotaItem[]): { quota: QuotaItem; ratio: number } | null {
  let best: { quota: QuotaItem; ratio: number } | null = null;
  for (const quota of quotas) {
    if (quota.limit === null || !(quota.limit > 0)) continue;
    const ratio = quota.used / quota.limit;
    if (best === null || ratio > best.ratio) best = { quota, ratio };
  }
  return best;
}

export interface UsageSectionProps {
  account: AccountView;
  quotas: QuotaItem[];
  openWeb(path: string): void;
}

/** The plan's allowances and how much of each is used. */
export function UsageSection({ account, quotas, openWeb }: UsageSectionProps) {
  const plan = [account.plan ?? "Paket yok", account.period].filter(Boolean).join(" · ");
  const fullest = fullestQuota(quotas);
  return (
    <>
      <div className="usage-head">
        <div>
          <h2 className="usage-title">Kullanım ve Limitler</h2>
          <div className="usage-plan">
            <Badge tone="local">{plan}</Badge>
            {account.renewalShort ? (
              <span className="settings-row-soft">{account.renewalShort}</span>
            ) : null}
          </div>
        </div>
        <Button variant="primary" onClick={() => openWeb("/pricing")}>
          <ArrowOutIcon size={13} />
          Paketi yükselt
        </Button>
      </div>
      <ul className="quota-list">
        {quotas.map((quota) => (
          <li key={quota.id} className="quota-row" data-quota={quota.id}>
            <div className="quota-line">
              <span className="quota-label">{quota.label}</span>
              {quota.limit === null ? (
                <Badge tone="local">Sınırsız</Badge>
              ) : (
                <span
                  className={`quota-numbers${
                    quota.limit > 0 && quota.used / quota.limit >= NEAR_FULL ? " quota-near" : ""
                  }`}
                >
                  {quota.used} / {quota.limit}
                </span>
              )}
            </div>
            {quota.limit === null ? null : <UsageBar used={quota.used} limit={quota.limit} />}
          </li>
        ))}
      </ul>
      {fullest && fullest.ratio >= NEAR_FULL ? (
        <Note tone="cloud" icon={<WarningIcon size={14} />}>
          {fullest.quota.label} hakkınızın{" "}
          {percentAccusative(Math.min(100, Math.round(fullest.ratio * 100)))} kullandınız. Limit
          dolduğunda bu özellik dönem sonuna kadar kapanır.
        </Note>
      ) : null}
      <div className="settings-gap" />
      <Note icon={<PadlockIcon size={14} />}>
        Sunucuda yalnızca sayaçlar tutulur — hangi belgeyi incelediğiniz, hangi dilekçeyi yazdığınız
        gönderilmez.
      </Note>
    </>
  );
}
