import { useState, type ReactNode } from "react";
import { checkNewPassword, minCharsHint, TOO_SHORT_TEXT } from "../models/passwordRule";
import { Badge, PasswordField, Switch } from "../widgets";
import { CenteredStage } from "../widgets/CenteredStage";
import { ScreenCard } from "../widgets/ScreenCard";
import { RecoveryPhraseScreen } from "./RecoveryPhraseScreen";
import { useSingleSubmit } from "../hooks/useSingleSubmit";
import { ErrorNote, LinkButton, PrimaryButton, StepLabel } from "./parts";
import { KeyIcon, OpenFolderIcon, WarningIcon } from "../widgets/icons";

export interface VaultSetupScreenProps {
  /** The vault file's path from the status, when known. */
  path: string | null;
  busy: boolean;
  error: string | null;
  recoveryPhrase: string[] | null;
  onCreate(password: string | null): Promise<unknown>;
  onRestore(): Promise<unknown>;
  onFinish(): void;
}

/** Creating the vault (optionally under a master password) or restoring a backup. */
export function VaultSetupScreen(props: VaultSetupScreenProps) {
  if (props.recoveryPhrase) {
    return <RecoveryPhraseScreen words={props.recoveryPhrase} onFinish={props.onFinish} />;
  }
  return <VaultSetupForm {...props} />;
}

function VaultSetupForm({ path, busy, error, onCreate, onRestore }: VaultSetupScreenProps) {
  const [passwordOn, setPasswordOn] = useState(false);
  const [password, setPassword] = useState("");
  const [repeat, setRepeat] = useState("");
  const submit = useSingleSubmit(busy);

  const { tooShort, acceptable } = checkNewPassword(password, repeat);
  const differ = password.length > 0 && password !== repeat;
  const blocked = busy || (passwordOn && !acceptable);

  return (
    <CenteredStage>
      <ScreenCard title="Kasa Kurulumu" width={600}>
        <div className="screen-body screen-left">
          <StepLabel>Adım 2 / 2</StepLabel>
          <h1 className="screen-heading screen-heading-large">Kasanızı oluşturun</h1>
          <p className="screen-text">
            Kasa, belgelerinizin ve sohbetlerinizin şifreli olarak saklandığı yerel alandır. Bir
            kez oluşturulur, bu cihazda kalır.
          </p>
          <div className="info-cards">
            <InfoCard tone="local" icon={<OpenFolderIcon size={15} />} title="Kasa konumu">
              <span className="info-path">{path || "Uygulama veri klasörü"}</span>
            </InfoCard>
            {passwordOn ? (
              <InfoCard tone="local" icon={<KeyIcon size={15} />} title="Anahtar ana parolayla sarılır">
                Kasa anahtarı 256-bit üretilir, ana parolanızla şifrelenip diske yazılır. Parolayı
                yalnızca siz bilirsiniz.
              </InfoCard>
            ) : (
              <InfoCard
                tone="local"
                icon={<KeyIcon size={15} />}
                title="Anahtar işletim sisteminin anahtar zincirinde"
              >
                Kasa anahtarı 256-bit üretilir ve işletim sisteminin anahtar zincirine yazılır.
                Mirvak sunucuları bu anahtarı görmez.
              </InfoCard>
            )}
            <InfoCard
              tone="warning"
              icon={<WarningIcon size={15} />}
              title="Kurtarma ifadenizi kaydedin"
            >
              Anahtarı kaybederseniz kasadaki hiçbir belge açılamaz. Kasa oluşturulduktan sonra 12
              kelimelik kurtarma ifadesi bir kez gösterilir.
            </InfoCard>
          </div>
          <div className="password-box">
            <div className="password-box-head">
              <div>
                <div className="password-box-title">
                  Ek ana parola <Badge>Opsiyonel</Badge>
                </div>
                <div className="password-box-text">
                  Bilgisayarınız çalınırsa kasa yalnızca parolayla açılır.
                </div>
              </div>
              <Switch checked={passwordOn} onChange={setPasswordOn} label="Ek ana parola" />
            </div>
            {passwordOn && (
              <div className="password-fields">
                <PasswordField
                  className="screen-field"
                  placeholder={minCharsHint("Ana parola")}
                  value={password}
                  onChange={setPassword}
                />
                <PasswordField
                  className="screen-field"
                  placeholder="Parolayı tekrar yazın"
                  value={repeat}
                  onChange={setRepeat}
                />
                {tooShort && <p className="field-problem">{TOO_SHORT_TEXT}</p>}
                {differ && <p className="field-problem">Parolalar eşleşmiyor.</p>}
              </div>
            )}
          </div>
          <ErrorNote text={error} />
          <PrimaryButton
            large
            className="screen-gap-24"
            disabled={blocked}
            onClick={() => submit(() => onCreate(passwordOn ? password : null))}
          >
            {busy ? "Kasa oluşturuluyor…" : "Kasayı oluştur ve başla"}
          </PrimaryButton>
          <LinkButton disabled={busy} onClick={() => submit(onRestore)}>
            Yedekten geri yükle
          </LinkButton>
        </div>
      </ScreenCard>
    </CenteredStage>
  );
}

interface InfoCardProps {
  tone: "local" | "warning";
  icon: ReactNode;
  title: string;
  children: ReactNode;
}

function InfoCard({ tone, icon, title, children }: InfoCardProps) {
  return (
    <div className={`info-card info-card-${tone}`}>
      <span className="info-card-tile">{icon}</span>
      <div>
        <div className="info-card-title">{title}</div>
        <div className="info-card-body">{children}</div>
      </div>
    </div>
  );
}
