import type { AccountView } from "../models/accountView";
import { Badge, Button, Card, Note, SectionTitle } from "../widgets";
import { ArrowOutIcon, MonitorIcon, PadlockIcon, SignOutIcon } from "../widgets/icons";

export interface AccountSectionProps {
  account: AccountView;
  openWeb(path: string): void;
  signOut(): Promise<void>;
}

/** Who is signed in, the plan, and this device's session. */
export function AccountSection({ account, openWeb, signOut }: AccountSectionProps) {
  return (
    <>
      <SectionTitle
        title="Hesap"
        description="Hesabınız yalnızca kimlik doğrulama, paket ve kullanım hakları için kullanılır."
      />
      <Card className="settings-row">
        <span className="account-avatar" aria-hidden="true">
          {account.initials}
        </span>
        <div className="settings-row-text">
          <div className="account-name">{account.name}</div>
          <div className="settings-row-soft">{account.email}</div>
        </div>
        <Button onClick={() => openWeb("/dashboard/profile")}>
          <ArrowOutIcon size={13} />
          Web'de düzenle
        </Button>
      </Card>
      <div className="settings-gap" />
      <Card tone="local" className="settings-row">
        <div className="settings-row-text">
          <div className="plan-line">
            <span className="plan-name">{account.plan ?? "Aktif paket yok"}</span>
            {account.period ? <Badge>{account.period}</Badge> : null}
          </div>
          {account.renewal ? <div className="settings-row-local">{account.renewal}</div> : null}
        </div>
        <Button variant="primary" onClick={() => openWeb("/pricing")}>
          <ArrowOutIcon size={13} />
          Paketi web'de yönet
        </Button>
      </Card>
      <div className="settings-gap" />
      <Card className="settings-row">
        <span className="settings-row-icon">
          <MonitorIcon size={18} />
        </span>
        <div className="settings-row-text">
          <div className="settings-row-title">Bu cihazdaki oturum</div>
          <div className="settings-row-soft">Oturum anahtarı bu cihazın anahtar deposunda</div>
        </div>
        <Button variant="danger" onClick={() => void signOut()}>
          <SignOutIcon size={13} />
          Oturumu kapat
        </Button>
      </Card>
      <div className="settings-gap" />
      <Note icon={<PadlockIcon size={14} />}>
        Oturumu kapatmak kasanızı silmez. Belgeleriniz ve sohbetleriniz bu cihazda şifreli kalır;
        tekrar giriş yaptığınızda yerlerinde olur.
      </Note>
    </>
  );
}
