import { DownloadIcon } from "./icons";

export interface UpdateBannerProps {
  version: string;
  installing: boolean;
  progress: number | null;
  error: string | null;
  onInstall(): void;
}

/** The strip that offers a found update under the title bar. */
export function UpdateBanner({ version, installing, progress, error, onInstall }: UpdateBannerProps) {
  let text: string;
  if (error) {
    text = `Güncelleme kurulamadı: ${error}`;
  } else if (installing) {
    text = `Mirvak AI Verovuzo ${version} indiriliyor…`;
    if (progress !== null) text += ` %${Math.round(progress * 100)}`;
  } else {
    text = `Mirvak AI Verovuzo ${version} hazır. Kurulunca uygulama yeniden başlar; kasanız ve sohbetleriniz yerinde kalır.`;
  }
  return (
    <div className="update-banner">
      <DownloadIcon size={13} className="update-banner-icon" />
      <span className="update-banner-text">{text}</span>
      <button
        type="button"
        className="update-banner-button"
        disabled={installing}
        onClick={onInstall}
      >
        {error ? "Yeniden dene" : "Güncelle ve yeniden başlat"}
      </button>
    </div>
  );
}
