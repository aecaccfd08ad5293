/** How much of an allowance is used: cloud-toned from 80 % on. */
export function usageRatio(used: number, limit: number): number {
  if (!(limit > 0)) return used > 0 ? 1 : 0;
  return Math.min(1, Math.max(0, used / limit));
}

export function UsageBar({ used, limit }: { used: number; limit: number }) {
  const ratio = usageRatio(used, limit);
  const tone = ratio >= 0.8 ? "cloud" : "accent";
  return (
    <div className="usage-bar">
      <div
        className="usage-bar-fill"
        data-tone={tone}
        style={{ width: `${ratio * 100}%`, background: `var(--color-${tone})` }}
      />
    </div>
  );
}
