import type { ReactNode } from "react";

/** The 40 px bar on top of the main shell: a window-drag region with room for window buttons. */
export function TitleBar({ children }: { children?: ReactNode }) {
  return (
    <header className="title-bar drag-region">
      <span className="window-buttons-room" />
      <span className="title-bar-stretch" />
      {children}
    </header>
  );
}

/** "KASA AÇIK": the vault is open. */
export function VaultPill() {
  return (
    <span className="vault-pill no-drag">
      <span className="vault-pill-dot" />
      KASA AÇIK
    </span>
  );
}
