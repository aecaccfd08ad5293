import type { ReactNode } from "react";

export interface ScreenCardProps {
  title: string;
  width: number;
  children: ReactNode;
}

/** The card of the set-up screens (and the head of the settings panel): a title strip on top. */
export function ScreenCard({ title, width, children }: ScreenCardProps) {
  return (
    <section className="screen-card" style={{ width }}>
      <ScreenCardTitle title={title} />
      {children}
    </section>
  );
}

/** The 38 px title strip: a drag region with the title centred across it. */
export function ScreenCardTitle({ title }: { title: string }) {
  return (
    <div className="screen-card-title drag-region">
      <span className="window-buttons-room" />
      <span className="screen-card-title-text">{title}</span>
    </div>
  );
}
