import { Button } from "../widgets";
import { CenteredStage } from "../widgets/CenteredStage";
import { ScreenCard } from "../widgets/ScreenCard";
import { ErrorNote, useCopy } from "./parts";

export interface BrowserWaitScreenProps {
  loginUrl: string | null;
  error: string | null;
  onCancel(): void;
  onReopen(): void;
}

/** The address as the box shows it: no web scheme, nothing from the first "?" on. */
export function shownAddress(url: string): string {
  const withoutScheme = url.replace(/^https?:\/\//i, "");
  const query = withoutScheme.indexOf("?");
  return query < 0 ? withoutScheme : withoutScheme.slice(0, query);
}

/** While the browser sign-in runs: fills the window until it ends or is cancelled. */
export function BrowserWaitScreen({ loginUrl, error, onCancel, onReopen }: BrowserWaitScreenProps) {
  const { copied, copy } = useCopy();
  return (
    <CenteredStage>
      <ScreenCard title="Mirvak AI Verovuzo" width={560}>
        <div className="screen-body screen-centred screen-body-wait">
          <Spinner />
          <h1 className="screen-heading screen-gap-24">Tarayıcınızda oturum açın</h1>
          <p className="screen-text">
            Açılan sayfada bağlanacak hesabı kontrol edip “Oturum aç”a basın. Sayfa açılmadıysa
            adresi kopyalayıp tarayıcınıza yapıştırın.
          </p>
          <div className="address-box">
            <span className="address-text" title={loginUrl ?? ""}>
              {loginUrl ? shownAddress(loginUrl) : ""}
            </span>
            <button
              type="button"
              className="address-copy"
              onClick={() => loginUrl && copy(loginUrl)}
            >
              {copied ? "Kopyalandı" : "Kopyala"}
            </button>
          </div>
          <ErrorNote text={error} />
          <div className="wait-actions">
            <Button variant="secondary" onClick={onCancel}>
              Vazgeç
            </Button>
            <Button variant="primary" className="button-rail" onClick={onReopen}>
              Tarayıcıyı yeniden aç
            </Button>
          </div>
          <p className="wait-footer">
            Bu pencereyi açık bırakın — giriş tamamlanınca otomatik devam eder.
          </p>
        </div>
      </ScreenCard>
    </CenteredStage>
  );
}

/** A ring turning once a second. */
export function Spinner() {
  return (
    <svg className="spinner" width={36} height={36} viewBox="0 0 36 36" aria-hidden="true">
      <circle cx={18} cy={18} r={15} fill="none" stroke="var(--color-accent-soft)" strokeWidth={3} />
      <circle
        cx={18}
        cy={18}
        r={15}
        fill="none"
        stroke="var(--color-accent)"
        strokeWidth={3}
        strokeLinecap="round"
        strokeDasharray="26 68"
      />
    </svg>
  );
}
