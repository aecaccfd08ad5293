import { useId, useState } from "react";
import { ModalFrame } from "../widgets/ModalFrame";
import { Button } from "../widgets";
import { ErrorNote } from "./parts";

export interface DiscardRestoredDialogProps {
  open: boolean;
  onCancel(): void;
  /** Removes the restored copy: none once removed, else the core's text. */
  onDiscard(): Promise<string | null>;
}

/**
 * The one step before a restored copy that will not open is removed, so that another backup
 * can be chosen or a new vault made: says what goes and what stays, and asks once.
 */
export function DiscardRestoredDialog({ open, onCancel, onDiscard }: DiscardRestoredDialogProps) {
  const headingId = useId();
  const [running, setRunning] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  const discard = async () => {
    setRunning(true);
    setFailure(null);
    const refused = await onDiscard();
    // Once removed, the set-up screen has taken this one's place.
    if (refused !== null) {
      setRunning(false);
      setFailure(refused);
    }
  };
  const cancel = () => {
    if (running) return;
    setFailure(null);
    onCancel();
  };

  return (
    <ModalFrame open={open} onClose={cancel} width={460} labelledBy={headingId}>
      <div className="confirm-dialog">
        <h2 id={headingId}>Geri yüklenen kasa kaldırılsın mı?</h2>
        <p>
          Bu bilgisayara geri yüklenen kasa kopyası silinir. Seçtiğiniz yedek dosyası olduğu gibi
          kalır. Ardından başka bir yedeği geri yükleyebilir ya da yeni bir kasa oluşturabilirsiniz.
        </p>
        <ErrorNote text={failure} />
        <div className="confirm-dialog-buttons">
          <Button data-autofocus onClick={cancel} disabled={running}>
            Vazgeç
          </Button>
          <Button variant="danger" onClick={() => void discard()} disabled={running}>
            {running ? "Kaldırılıyor…" : "Kopyayı kaldır"}
          </Button>
        </div>
      </div>
    </ModalFrame>
  );
}
