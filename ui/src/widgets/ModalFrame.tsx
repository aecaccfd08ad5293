import type { ReactNode } from "react";
import { ModalLayer } from "./ModalLayer";

export interface ModalFrameProps {
  open: boolean;
  onClose(): void;
  width: number;
  /** The id of the element that names the dialog. */
  labelledBy: string;
  children: ReactNode;
}

/**
 * The frame of every dialog: a modal layer over the whole window with a dimmed backdrop and a
 * centred panel. Escape, or a click on the backdrop, closes it. Focus goes to the content's
 * element marked `data-autofocus`, else to the panel itself.
 */
export function ModalFrame({ open, onClose, width, labelledBy, children }: ModalFrameProps) {
  if (!open) return null;
  return (
    <ModalLayer className="modal-frame" onEscape={onClose}>
      {/* For the pointer only: Escape is the keyboard's way out. */}
      <button
        type="button"
        className="modal-backdrop"
        aria-label="Kapat"
        tabIndex={-1}
        onClick={onClose}
      />
      <div
        className="modal-panel"
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        tabIndex={-1}
        data-modal-panel=""
        style={{ width }}
      >
        {children}
      </div>
    </ModalLayer>
  );
}
