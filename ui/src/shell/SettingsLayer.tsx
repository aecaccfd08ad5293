import type { ReactNode } from "react";
import { ModalChrome } from "../widgets/ModalFrame";

export interface SettingsLayerProps {
  onClose(): void;
  children: ReactNode;
}

const LAYER_CLASSES = {
  layer: "settings-layer",
  panel: "settings-holder",
  backdrop: "settings-backdrop",
};

/**
 * Covers the whole window above everything, modal like a dialog: a dimmed backdrop and the
 * centred settings panel. Only the backdrop closes it, by a click or from the keyboard (it is the
 * last stop of the Tab round); Escape does not.
 */
export function SettingsLayer({ onClose, children }: SettingsLayerProps) {
  return (
    <ModalChrome
      classes={LAYER_CLASSES}
      label="Ayarlar"
      backdropLabel="Ayarları kapat"
      onBackdrop={onClose}
      backdropInTabRound
    >
      {children}
    </ModalChrome>
  );
}
