import { useEffect, useRef, type ReactNode } from "react";

export interface ModalFrameProps {
  open: boolean;
  onClose(): void;
  width: number;
  /** The id of the element that names the dialog. */
  labelledBy: string;
  children: ReactNode;
}

/**
 * The frame of every dialog: a dimmed backdrop over the nearest positioned box and a centred
 * panel. Escape anywhere in the window closes it while it is open.
 */
export function ModalFrame({ open, onClose, width, labelledBy, children }: ModalFrameProps) {
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open]);

  if (!open) return null;
  return (
    <div className="modal-frame">
      <button type="button" className="modal-backdrop" aria-label="Kapat" onClick={onClose} />
      <div
        className="modal-panel"
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        style={{ width }}
      >
        {children}
      </div>
    </div>
  );
}
