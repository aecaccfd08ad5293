import { DownloadIcon } from "./icons";

export interface UpdateBannerProps {
  version: string;
  installing: boolean;
  progress: number | null;
  error: string | null;
  /** Where the verified package was kept by a shell that installs nothing, or none. */
  keptAt: string | null;
  onInstall(): void;
}

/** The strip that offers a found update under the title bar. */
export function UpdateBanner(props: UpdateBannerProps) {
  const { version, installing, progress, error, keptAt, onInstall } = props;
  let text: string;
  if (error) {
    text = `Güncelleme kurulamadı: ${error}`;
  } else if (installing) {
    text = `Mirvak AI Verovuzo ${version} indiriliyor…`;
    if (progress !== null) text += ` %${Math.round(progress * 100)}`;
  } else if (keptAt) {
    text = `Mirvak AI Verovuzo ${version} indirildi ve imzası doğrulandı. Bu sürüm güncellemeyi kendisi kurmaz; paket şuraya kaydedildi: ${keptAt}`;
  } else {
    text = `Mirvak AI Verovuzo ${version} hazır. Kurulunca uygulama yeniden başlar; kasanız ve sohbetleriniz yerinde kalır.`;
  }
  // Once the package is only kept, a restart would bring back the same version.
  const offersInstall = Boolean(error) || !keptAt;
  return (
    <div className="update-banner">
      <DownloadIcon size={13} className="update-banner-icon" />
      <span className="update-banner-text">{text}</span>
      {offersInstall ? (
        <button
          type="button"
          className="update-banner-button"
          disabled={installing}
          onClick={onInstall}
        >
          {error ? "Yeniden dene" : "Güncelle ve yeniden başlat"}
        </button>
      ) : null}
    </div>
  );
}
