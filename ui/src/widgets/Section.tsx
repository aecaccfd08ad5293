import type { ReactNode } from "react";
import { upperContent } from "./upperContent";

export function SectionTitle({ title, description }: { title: ReactNode; description?: ReactNode }) {
  return (
    <div className="section-title">
      <h2>{title}</h2>
      {description ? <p>{description}</p> : null}
    </div>
  );
}

export function SectionLabel({ children }: { children: ReactNode }) {
  return <div className="section-label">{upperContent(children)}</div>;
}
