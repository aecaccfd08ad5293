import type { ReactNode } from "react";

export interface NoteProps {
  icon?: ReactNode;
  tone?: "local" | "cloud";
  children: ReactNode;
}

export function Note({ icon, tone = "local", children }: NoteProps) {
  return (
    <div className={`note tone-${tone}`} data-tone={tone}>
      {icon ? <span className="note-icon">{icon}</span> : null}
      <div>{children}</div>
    </div>
  );
}
