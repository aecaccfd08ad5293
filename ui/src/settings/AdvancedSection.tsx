import { useState } from "react";
import { DESTROY_CONFIRMATION } from "../models/destroyConfirmation";
import { Button, Card, SectionLabel, SectionTitle } from "../widgets";

export interface AdvancedSectionProps {
  path: string | null;
  onReveal(): void;
  /** None once destroyed, else the core's text. */
  onDestroy(confirmation: string): Promise<string | null>;
}

/** The vault file, how documents are read, and the destruction of the vault. */
export function AdvancedSection({ path, onReveal, onDestroy }: AdvancedSectionProps) {
  const [typed, setTyped] = useState("");
  const [running, setRunning] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const confirmation = typed.trim();
  const allowed = confirmation === DESTROY_CONFIRMATION && !running;

  const destroy = async () => {
    if (!allowed) return;
    setRunning(true);
    setFailure(null);
    const refused = await onDestroy(confirmation);
    setRunning(false);
    setFailure(refused);
  };

  return (
    <>
      <SectionTitle title="Gelişmiş" />
      <SectionLabel>Kasa dosyası</SectionLabel>
      <Card className="settings-row">
        <div className="settings-row-text settings-path-text">{path || "—"}</div>
        <Button onClick={onReveal}>Klasörde göster</Button>
      </Card>

      <SectionLabel>Belge okuma</SectionLabel>
      <Card className="settings-row">
        <p className="settings-reading">
          Metin çıkarma ve OCR bu cihazda yapılır: PDF (poppler), taranmış belge ve TIFF
          (Tesseract 5, Türkçe dil verisi <code>tur</code>), UDF, EYP ve DOCX. Hiçbir belge
          sunucuya yüklenmez.
        </p>
      </Card>

      <SectionLabel>Tehlikeli bölge</SectionLabel>
      <Card tone="cloud" className="danger-card">
        <div className="settings-row-title">Bu cihazdaki kasayı sil</div>
        <p className="danger-text">
          Sohbetler, belgeler, eşleme tablosu ve kasa anahtarı bu cihazdan kalıcı olarak silinir.
          Yalnızca bir yedeğiniz ve kurtarma ifadeniz varsa geri getirilebilir. Mirvak hesabınız
          etkilenmez.
        </p>
        <div className="danger-row">
          <input
            className="field danger-field"
            placeholder={`Onay için “${DESTROY_CONFIRMATION}” yazın`}
            aria-label="Silme onayı"
            value={typed}
            onChange={(event) => setTyped(event.target.value)}
          />
          <Button variant="danger" disabled={!allowed} onClick={() => void destroy()}>
            Kasayı sil
          </Button>
        </div>
        {failure ? (
          <p className="danger-failure" role="alert">
            {failure}
          </p>
        ) : null}
      </Card>
    </>
  );
}
