import { useId } from "react";
import { ModalFrame } from "../../shell/ModalFrame";
import { Button } from "../../widgets";
import { TrashIcon } from "../icons";
import "../views.css";

export interface DeleteChatDialogProps {
  /** The title of the conversation to delete, or none while closed. */
  title: string | null;
  onCancel(): void;
  onConfirm(): void;
}

/** "Sohbet silinsin mi?": a conversation, its messages and its mapping, deleted for good. */
export function DeleteChatDialog({ title, onCancel, onConfirm }: DeleteChatDialogProps) {
  const headingId = useId();
  return (
    <ModalFrame open={title !== null} onClose={onCancel} width={440} labelledBy={headingId}>
      <div className="confirm-dialog">
        <h2 id={headingId}>Sohbet silinsin mi?</h2>
        <p>
          “{title}” sohbeti, mesajları ve eşleme tablosu kasadan kalıcı olarak silinir. Bu işlem
          geri alınamaz.
        </p>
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
