import { useId } from "react";
import { ModalFrame } from "../widgets/ModalFrame";
import { Button } from "../widgets";
import { TrashIcon } from "../widgets/icons";
import "./views.css";

export interface ConfirmDeleteDialogProps {
  open: boolean;
  /** The question, such as "Belge silinsin mi?". */
  heading: string;
  /** What goes, and what stays. */
  text: string;
  onCancel(): void;
  onConfirm(): void;
}

/** The permanent deletion of a file, a document or a conversation, asked once. */
export function ConfirmDeleteDialog(props: ConfirmDeleteDialogProps) {
  const { open, heading, text, onCancel, onConfirm } = props;
  const headingId = useId();
  return (
    <ModalFrame open={open} onClose={onCancel} width={440} labelledBy={headingId}>
      <div className="confirm-dialog">
        <h2 id={headingId}>{heading}</h2>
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
