import type { ReactNode } from "react";

/** A placeholder token ("[KİŞİ_1]") as it goes to the server. */
export function TokenChip({ children }: { children: ReactNode }) {
  return <code className="token-chip">{children}</code>;
}
