import { useId } from "react";
import { Button } from "../../widgets";
import { ModalFrame } from "../../widgets/ModalFrame";
import "./document.css";

export interface UnsavedEditsDialogProps {
  open: boolean;
  /** The title of the document whose edits are unsaved, as it was stored. */
  title: string;
  /** What the user was about to do. */
  reason: "leave" | "lock";
  /** The save is under way: the buttons wait for its answer (they stay focusable). */
  busy: boolean;
  /** Why the save was refused, while the dialog stays. */
  failure: string | null;
  onSave(): void;
  onDiscard(): void;
  onStay(): void;
}

/** Asks what becomes of a document's unsaved edits before the pane that holds them goes. */
export function UnsavedEditsDialog(props: UnsavedEditsDialogProps) {
  const { open, title, reason, busy, failure } = props;
  const headingId = useId();
  return (
    <ModalFrame open={open} onClose={props.onStay} width={440} labelledBy={headingId}>
      <div className="confirm-dialog">
        <h2 id={headingId}>Değişiklikler kaydedilsin mi?</h2>
        <p>
          {`“${title}” belgesinde kaydedilmemiş değişiklikler var. `}
          {reason === "lock"
            ? "Kasa kilitlenmeden önce kaydedin ya da bırakın."
            : "Ayrılmadan önce kaydedin ya da bırakın; kaydetmezseniz değişiklikler silinir."}
        </p>
        {failure ? (
          <p className="unsaved-failure" role="alert">
            {`Kaydedilemedi: ${failure}`}
          </p>
        ) : null}
        <div className="confirm-dialog-buttons">
          <Button onClick={props.onStay}>
            Burada kal
          </Button>
          <Button onClick={props.onDiscard}>
            Kaydetme
          </Button>
          <Button variant="primary" data-autofocus onClick={props.onSave}>
            {busy ? "Kaydediliyor…" : "Kaydet"}
          </Button>
        </div>
      </div>
    </ModalFrame>
  );
}
