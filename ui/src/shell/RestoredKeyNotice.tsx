import { KeyIcon } from "../widgets/icons";

export interface RestoredKeyNoticeProps {
  /** Opens the settings where a password is set. */
  onSetPassword(): void;
  onDismiss(): void;
}

/**
 * The strip under the title bar after the first unlock of a restored copy: its key went into the
 * key store, so it opens without the password its vault may have had.
 */
export function RestoredKeyNotice({ onSetPassword, onDismiss }: RestoredKeyNoticeProps) {
  return (
    <div className="update-banner" role="status">
      <KeyIcon size={13} className="update-banner-icon" />
      <span className="update-banner-text">
        Geri yüklenen kasa artık ana parola sormuyor: anahtarı bu cihazın anahtar deposuna
        yazıldı ve kasa, oturumunuz açıkken kendiliğinden açılır. Yedeği alınan kasanın parolası
        yedekle gelmez. Parola istiyorsanız Ayarlar › Kasa bölümünde “Parola koy” ile belirleyin.
      </span>
      <button type="button" className="update-banner-button" onClick={onSetPassword}>
        Parola koy
      </button>
      <button type="button" className="restored-key-dismiss" onClick={onDismiss}>
        Tamam
      </button>
    </div>
  );
}
