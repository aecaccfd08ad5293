import { useId, useState } from "react";
import type { MaskEntry } from "../../bridge/types";
import { ModalFrame } from "../../widgets/ModalFrame";
import { splitByMapping } from "../../text/splitByMapping";
import { upperTr } from "../../text/turkish";
import { Button, TokenChip } from "../../widgets";
import { PadlockIcon, PaperclipIcon } from "../../widgets/icons";
import "./chatDialogs.css";
import "./SendPreviewDialog.css";

export interface SendPreviewDialogProps {
  open: boolean;
  /** The text as the user sees it. */
  plain: string;
  /** The text as it leaves the device; none when no sent form was stored. */
  masked: string | null;
  entries: MaskEntry[];
  onClose(): void;
  onConfirm?: () => void;
  onDontAskChange?: (checked: boolean) => void;
  /** After the fact ("Ne gönderildi?"): only a close button. */
  history?: boolean;
  /** The text goes (or went) as written, nothing replaced: masking was off or found nothing. */
  unmasked?: boolean;
  /** Shown again because the masking changed while it was open: nothing was sent. */
  changed?: boolean;
  /** The conversation's files whose text goes with the message (names as the user sees them). */
  files?: SentFiles;
}

/** The files a chat request carries besides the messages. */
export interface SentFiles {
  names: string[];
  /** Their names and texts go masked (masking is on). */
  masked: boolean;
}

/** Where the preview is asked for again once "do not ask" was ticked. */
const ASK_AGAIN_HINT =
  "Yeniden açmak için: Ayarlar › Gizlilik ve Maskeleme › Göndermeden önce önizleme sor";

function introText(history: boolean, unmasked: boolean): string {
  if (history && unmasked) {
    return "Bu mesaj maskelenmeden gönderildi: sağ sütun, cihazınızdan yazdığınız hâliyle çıkan metnin kasada saklanan birebir hâlidir.";
  }
  if (history) {
    return "Sağ sütun, bu mesajla cihazınızdan çıkan metnin kasada saklanan birebir hâlidir. Gerçek değerler ve eşleme tablosu cihazınızdan çıkmadı.";
  }
  if (unmasked) {
    return "Maskeleme kapalı: sağ sütun, sunucuya ulaşacak metnin birebir hâlidir. Metin, içindeki gerçek adlar ve kimlik bilgileriyle birlikte yazdığınız hâliyle gider.";
  }
  return "Aşağıdaki sağ sütun, sunucuya ulaşacak metnin birebir hâlidir. Gerçek değerler ve eşleme tablosu cihazınızdan çıkmaz.";
}

function noEntriesText(history: boolean, unmasked: boolean): string {
  if (history && unmasked) return "Bu mesajda maskelenen bir değer yok — sunucuya yazdığınız hâliyle gitti.";
  if (unmasked) return "Maskeleme kapalı — metin sunucuya yazdığınız hâliyle gider.";
  return "Bu metinde maskelenecek bir değer bulunmadı — sunucuya yazdığınız hâliyle gider.";
}

/** Says which files go with the message; the names come after the colon, free of suffixes. */
function filesText(history: boolean, files: SentFiles): string {
  const what =
    files.names.length === 1 ? "şu belgenin adı ve metni" : "şu belgelerin adları ve metinleri";
  const how = files.masked ? "maskelenerek" : "maskelenmeden";
  const when = history
    ? "Bu sohbetten yapay zekâya giden her istekte, bu mesajla birlikte"
    : "Bu mesajla birlikte,";
  const names = files.names.map((name) => `“${name}”`).join(", ");
  return `${when} sohbete bağlı ${what} de ${how} sunucuya gider: ${names}.`;
}

/** The written text beside the text the cloud gets, over the mapping that stays on the device. */
export function SendPreviewDialog(props: SendPreviewDialogProps) {
  const { open, plain, masked, entries, onClose, history = false, unmasked = false, files } = props;
  // A message stored without its sent form is not known to have gone anywhere.
  const withFiles = files !== undefined && files.names.length > 0 && masked !== null;
  const headingId = useId();
  const [dontAsk, setDontAsk] = useState(false);
  return (
    <ModalFrame open={open} onClose={onClose} width={760} labelledBy={headingId}>
      <div className="send-preview">
        <header className="dialog-head">
          <h2 id={headingId}>
            {history ? "Yapay zekâya gönderilen metin" : "Yapay zekâya gönderilecek metin"}
          </h2>
          <p>{introText(history, unmasked)}</p>
          {props.changed && (
            <p className="preview-changed" role="status">
              Önizleme açıkken maskeleme ayarları değişti; mesaj gönderilmedi. Aşağıdaki güncel
              hâlini kontrol edip yeniden onaylayın.
            </p>
          )}
        </header>
        <div className="send-preview-columns">
          <section>
            <ColumnLabel tone="local" text="Sizin gördüğünüz" />
            <div className="preview-box is-local" data-testid="preview-plain">
              {splitByMapping(plain, entries).map((segment, at) =>
                segment.type === "entity" ? (
                  <span key={at} className="preview-entity">
                    {segment.value}
                  </span>
                ) : (
                  segment.value
                ),
              )}
            </div>
          </section>
          <section>
            <ColumnLabel tone="cloud" text={history ? "Sunucuya giden" : "Sunucuya gidecek"} />
            {masked === null ? (
              <div className="preview-box is-missing">
                Bu mesaj, gönderilen metnin kaydedilmediği eski bir sürümle gönderildi. Tahmin
                göstermek yerine boş bırakıldı.
              </div>
            ) : (
              <div className="preview-box is-cloud is-mono" data-testid="preview-masked">
                {masked}
              </div>
            )}
            {withFiles && (
              <p className="preview-files" data-testid="preview-files">
                <PaperclipIcon size={12} />
                <span>{filesText(history, files)}</span>
              </p>
            )}
          </section>
        </div>
        <div className="mapping-table">
          <div className="mapping-head">
            <PadlockIcon size={12} />
            <span>{upperTr("Eşleme tablosu · Cihazda kalır")}</span>
            <span className="mapping-count">{entries.length} kayıt</span>
          </div>
          {entries.length === 0 ? (
            <p className="mapping-empty">{noEntriesText(history, unmasked)}</p>
          ) : (
            <ul>
              {entries.map((entry) => (
                <li key={entry.token}>
                  <TokenChip>{entry.token}</TokenChip>
                  <span className="mapping-arrow">←</span>
                  <span className="mapping-real">{entry.real}</span>
                  <span className="mapping-kind">{entry.kindLabel}</span>
                </li>
              ))}
            </ul>
          )}
        </div>
        <footer className="dialog-foot">
          {history ? (
            <Button variant="primary" data-autofocus onClick={onClose}>
              Kapat
            </Button>
          ) : (
            <>
              <div className="dont-ask">
                <label>
                  <input
                    type="checkbox"
                    checked={dontAsk}
                    onChange={(event) => {
                      setDontAsk(event.target.checked);
                      props.onDontAskChange?.(event.target.checked);
                    }}
                  />
                  Bir daha sorma (tüm sohbetlerde)
                </label>
                {dontAsk && <span className="dont-ask-hint">{ASK_AGAIN_HINT}</span>}
              </div>
              <span className="dialog-foot-space" />
              <Button onClick={onClose}>Vazgeç</Button>
              <Button variant="primary" onClick={props.onConfirm}>
                Onayla ve gönder
              </Button>
            </>
          )}
        </footer>
      </div>
    </ModalFrame>
  );
}

function ColumnLabel({ tone, text }: { tone: "local" | "cloud"; text: string }) {
  return (
    <div className={`column-label is-${tone}`}>
      <span className="column-dot" aria-hidden="true" />
      {upperTr(text)}
    </div>
  );
}
