import { useId } from "react";
import { ModalFrame } from "../shell/ModalFrame";
import { Button } from "../widgets";
import { TrashIcon } from "./icons";
import "./views.css";

export interface ConfirmDeleteDialogProps {
  /** What is to be deleted, or none while the dialog is closed. */
  open: boolean;
  text: string;
  onCancel(): void;
  onConfirm(): void;
}

/** "Belge silinsin mi?": the permanent deletion of a file or a document, asked once. */
export function ConfirmDeleteDialog({ open, text, onCancel, onConfirm }: ConfirmDeleteDialogProps) {
  const headingId = useId();
  return (
    <ModalFrame open={open} onClose={onCancel} width={440} labelledBy={headingId}>
      <div className="confirm-dialog">
        <h2 id={headingId}>Belge silinsin mi?</h2>
        <p>{text}</p>
        <div className="confirm-dialog-buttons">
          <Button data-autofocus onClick={onCancel}>
            Vazgeç
          </Button>
          <Button variant="danger" onClick={onConfirm}>
            <TrashIcon size={14} />
            Kalıcı olarak sil
          </Button>
        </div>
      </div>
    </ModalFrame>
  );
}
