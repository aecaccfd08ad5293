import { useId } from "react";
import type { CloudSummary } from "../../bridge/types";
import { ModalFrame } from "../../widgets/ModalFrame";
import { upperTr } from "../../text/turkish";
import { Button } from "../../widgets";
import { CloudUploadIcon, CrossIcon, PadlockIcon, TickIcon } from "../../widgets/icons";
import "./chatDialogs.css";
import "./CloudCopyDialog.css";

export interface CloudCopyDialogProps {
  open: boolean;
  onClose(): void;
  onConfirm(): void;
  summary: CloudSummary;
  busy?: boolean;
  error?: string | null;
}

/** What a cloud copy of the conversation uploads and what stays, before it is sent. */
export function CloudCopyDialog(props: CloudCopyDialogProps) {
  const { open, onClose, onConfirm, summary, busy = false, error = null } = props;
  const headingId = useId();
  const kept = [
    `Eşleme tablosu (${summary.mappingEntries} kayıt)`,
    "Gerçek adlar ve kimlik bilgileri",
  ];
  if (summary.files > 0) kept.push(`${summary.files} özgün belge — kasada kalır`);
  if (summary.skipped > 0) kept.push(`${summary.skipped} eski mesaj — gönderilen hâli kayıtlı değil`);
  return (
    <ModalFrame open={open} onClose={onClose} width={660} labelledBy={headingId}>
      <div className="cloud-copy">
        <header className="cloud-copy-head">
          <span className="cloud-copy-tile" aria-hidden="true">
            <CloudUploadIcon size={19} />
          </span>
          <div>
            <h2 id={headingId}>Bu sohbeti buluta gönder</h2>
            <p>
              “{summary.title}” sohbetinin maskelenmiş bir kopyası Mirvak hesabınıza yüklenir ve
              web uygulamasından erişilebilir olur.
            </p>
          </div>
        </header>
        <div className="cloud-copy-columns">
          <section aria-label="Yüklenecek">
            <div className="column-label is-cloud">
              <span className="column-dot" aria-hidden="true" />
              {upperTr("Yüklenecek")}
            </div>
            <ul>
              <li>
                <TickIcon size={13} className="tick" />
                {summary.messages} mesaj — maskelenmiş hâliyle
              </li>
              <li>
                <TickIcon size={13} className="tick" />
                Sohbet başlığı (maskelenmiş) ve tarihi
              </li>
            </ul>
          </section>
          <section aria-label="Yüklenmeyecek">
            <div className="column-label is-rail">
              <span className="column-dot" aria-hidden="true" />
              {upperTr("Yüklenmeyecek")}
            </div>
            <ul>
              {kept.map((line) => (
                <li key={line}>
                  <CrossIcon size={13} className="cross" />
                  {line}
                </li>
              ))}
            </ul>
          </section>
        </div>
        <div className="cloud-copy-band">
          <div className="column-label is-cloud">{upperTr("Bulutta böyle görünecek")}</div>
          <p className="cloud-copy-preview">{summary.preview}</p>
          {error && <p className="cloud-copy-error">{error}</p>}
        </div>
        <footer className="dialog-foot">
          <PadlockIcon size={12} />
          <span className="cloud-copy-note">
            Gönderdikten sonra bulut kopyasını istediğiniz zaman silebilirsiniz; yerel sohbetiniz
            kalır.
          </span>
          <Button onClick={onClose}>Vazgeç</Button>
          <Button variant="cloud" disabled={busy || summary.messages === 0} onClick={onConfirm}>
            <CloudUploadIcon size={14} />
            {busy ? "Gönderiliyor…" : "Buluta gönder"}
          </Button>
        </footer>
      </div>
    </ModalFrame>
  );
}
