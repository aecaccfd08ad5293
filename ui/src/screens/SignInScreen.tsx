import { AppMark } from "../widgets";
import { CenteredStage } from "../widgets/CenteredStage";
import { ScreenCard } from "../widgets/ScreenCard";
import { ErrorNote, LinkButton, PrimaryButton, Reassurance } from "./parts";
import { ArrowOutIcon } from "../widgets/icons";

export interface SignInScreenProps {
  error: string | null;
  onStart(): void;
  onSkip(): void;
}

/** First run, before a vault exists: sign in through the browser, or go on without. */
export function SignInScreen({ error, onStart, onSkip }: SignInScreenProps) {
  return (
    <CenteredStage>
      <ScreenCard title="Mirvak AI Verovuzo" width={560}>
        <div className="screen-body screen-centred">
          <AppMark variant="tile" />
          <h1 className="screen-heading screen-heading-gap">Kasanıza giriş yapın</h1>
          <p className="screen-text">
            Giriş, varsayılan tarayıcınızda yapılır. Parolanız bu uygulamaya hiç girilmez — Mirvak
            Kasa yalnızca oturum anahtarını devralır.
          </p>
          <PrimaryButton className="screen-gap-24" onClick={onStart}>
            Tarayıcıda giriş yap
            <ArrowOutIcon size={14} />
          </PrimaryButton>
          <ErrorNote text={error} />
          <LinkButton onClick={onSkip}>Şimdilik giriş yapmadan devam et</LinkButton>
          <Reassurance
            lines={[
              "Parolanız yalnızca tarayıcıya girilir, uygulamaya değil.",
              "Bu adımda cihazınızdan belge veya sohbet gönderilmez.",
            ]}
          />
        </div>
      </ScreenCard>
    </CenteredStage>
  );
}
