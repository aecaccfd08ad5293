import { DownloadIcon } from "../widgets/icons";

export interface UpdateBannerProps {
  version: string;
  installing: boolean;
  progress: number | null;
  error: string | null;
  /** False where the shell only keeps the verified package instead of installing it. */
  installs: boolean;
  /** Where the verified package was kept by a shell that installs nothing, or none. */
  keptAt: string | null;
  onInstall(): void;
}

/** The strip that offers a found update under the title bar. */
export function UpdateBanner(props: UpdateBannerProps) {
  const { version, installing, progress, error, installs, keptAt, onInstall } = props;
  let text: string;
  if (error) {
    text = `${installs ? "Güncelleme kurulamadı" : "Güncelleme indirilemedi"}: ${error}`;
  } else if (installing) {
    text = `Mirvak AI Verovuzo ${version} indiriliyor…`;
    if (progress !== null) text += ` %${Math.round(progress * 100)}`;
  } else if (keptAt) {
    text = `Mirvak AI Verovuzo ${version} indirildi ve imzası doğrulandı. Bu uygulama güncellemeleri kendisi kurmaz; paket şuraya kaydedildi: ${keptAt}`;
  } else if (installs) {
    text = `Mirvak AI Verovuzo ${version} hazır. Kurulunca uygulama yeniden başlar; kasanız ve sohbetleriniz yerinde kalır.`;
  } else {
    text = `Mirvak AI Verovuzo ${version} hazır. Bu uygulama güncellemeleri kendisi kurmaz: paket indirilip imzası doğrulanınca veri klasörüne kaydedilir.`;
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
          {error ? "Yeniden dene" : installs ? "Güncelle ve yeniden başlat" : "İndir ve doğrula"}
        </button>
      ) : null}
    </div>
  );
}
