import type { CSSProperties, ReactNode } from "react";
import { ModalLayer } from "./ModalLayer";

export interface ModalChromeProps {
  /** The classes of the layer over the window, the centred panel and the backdrop around it. */
  classes: { layer: string; panel: string; backdrop: string };
  /** What names the panel: the id of its heading, or a name of its own. */
  labelledBy?: string;
  label?: string;
  style?: CSSProperties;
  /** The backdrop's accessible name; a click on it calls `onBackdrop`. */
  backdropLabel: string;
  onBackdrop(): void;
  /** Tab reaches the backdrop too, after the panel's controls: for a layer Escape leaves open. */
  backdropInTabRound?: boolean;
  onEscape?: () => void;
  children: ReactNode;
}

/**
 * The chrome of the dialogs and of the settings layer: a modal layer over the whole window, a
 * dimmed backdrop and a centred panel announced as a modal dialog. The backdrop comes after the
 * panel, drawn under it. Focus goes to the content's element marked `data-autofocus`, else to
 * the panel itself.
 */
export function ModalChrome(props: ModalChromeProps) {
  const { classes } = props;
  return (
    <ModalLayer className={`modal-layer ${classes.layer}`} onEscape={props.onEscape}>
      <div
        className={`modal-layer-panel ${classes.panel}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={props.labelledBy}
        aria-label={props.label}
        tabIndex={-1}
        data-modal-panel=""
        style={props.style}
      >
        {props.children}
      </div>
      <button
        type="button"
        className={`modal-layer-backdrop ${classes.backdrop}`}
        aria-label={props.backdropLabel}
        tabIndex={props.backdropInTabRound ? undefined : -1}
        onClick={props.onBackdrop}
      />
    </ModalLayer>
  );
}

export interface ModalFrameProps {
  open: boolean;
  onClose(): void;
  width: number;
  /** The id of the element that names the dialog. */
  labelledBy: string;
  children: ReactNode;
}

const FRAME_CLASSES = { layer: "modal-frame", panel: "modal-panel", backdrop: "modal-backdrop" };

/**
 * The frame of every dialog. Escape, or a click on the backdrop, closes it; the backdrop is for
 * the pointer only, Escape is the keyboard's way out.
 */
export function ModalFrame({ open, onClose, width, labelledBy, children }: ModalFrameProps) {
  if (!open) return null;
  return (
    <ModalChrome
      classes={FRAME_CLASSES}
      labelledBy={labelledBy}
      style={{ width }}
      backdropLabel="Kapat"
      onBackdrop={onClose}
      onEscape={onClose}
    >
      {children}
    </ModalChrome>
  );
}
