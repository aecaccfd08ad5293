import type { ReactNode } from "react";
import { ModalLayer } from "../widgets/ModalLayer";

export interface SettingsLayerProps {
  onClose(): void;
  children: ReactNode;
}

/**
 * Covers the whole window above everything, modal like a dialog: a dimmed backdrop and the
 * centred settings panel. Only the backdrop closes it, by a click or from the keyboard (it is the
 * last stop of the Tab round); Escape does not.
 */
export function SettingsLayer({ onClose, children }: SettingsLayerProps) {
  return (
    <ModalLayer className="settings-layer">
      <div
        className="settings-holder"
        role="dialog"
        aria-modal="true"
        aria-label="Ayarlar"
        tabIndex={-1}
        data-modal-panel=""
      >
        {children}
      </div>
      {/* The only way out, so Tab reaches it too, after the panel's controls; Escape leaves the
          settings open. Drawn under the panel (see .settings-holder). */}
      <button
        type="button"
        className="settings-backdrop"
        aria-label="Ayarları kapat"
        onClick={onClose}
      />
    </ModalLayer>
  );
}
