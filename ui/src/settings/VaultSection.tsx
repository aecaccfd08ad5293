import { useEffect, useState } from "react";
import type { KeyMode } from "../bridge/types";
import { Button, Card, Note, SectionLabel, SectionTitle } from "../widgets";
import { useLatest } from "../hooks/useLatest";
import { PasswordForm, type PasswordMode } from "./PasswordForm";
import { AUTO_LOCK_CHOICES } from "./sections";
import { DriveIcon, KeyIcon, ShieldTickIcon, TimerIcon, WarningIcon } from "../widgets/icons";

export interface VaultPanel {
  mode: KeyMode | null;
  /** The key is known to be in the system's key store, so the vault opens by itself. */
  keyInKeychain: boolean;
  path: string | null;
  autoLockMinutes: number;
  busy: boolean;
  error: string | null;
  notice: string | null;
  /** Drops the error and notice of earlier actions. */
  clearNotices(): void;
  setPassword(current: string | null, newPassword: string): Promise<boolean>;
  removePassword(current: string): Promise<boolean>;
  setAutoLock(minutes: number): Promise<void>;
  backup(): Promise<void>;
}

// What protects the vault's key between two unlocks, as the core last found it.
const PROTECTION = {
  password: {
    title: "Ek ana parola açık",
    text: "Bilgisayarınız çalınsa bile kasa yalnızca parolayla açılır.",
  },
  keychain: {
    title: "Anahtar işletim sisteminin anahtar deposunda",
    text: "Kasa, bu bilgisayarda oturum açıkken kendiliğinden açılır. Ek parola, bilgisayar çalınırsa da koruma sağlar.",
  },
  // A phrase unlock whose key could not be written back into the key store.
  phraseOnly: {
    title: "Anahtar bu cihazda saklanmıyor",
    text: "Anahtar, işletim sisteminin anahtar deposuna yazılamadı. Kasa kendiliğinden açılmaz; açmak için kurtarma ifadeniz gerekir.",
  },
} as const;

/**
 * How the vault is protected, when it locks itself, and its backup. Its error and notice tell of
 * its last action only: each action starts without them, and they go when the section does.
 */
export function VaultSection({ vault }: { vault: VaultPanel }) {
  const [form, setForm] = useState<PasswordMode | null>(null);
  const withPassword = vault.mode === "password";
  const protection = withPassword
    ? PROTECTION.password
    : vault.keyInKeychain
      ? PROTECTION.keychain
      : PROTECTION.phraseOnly;
  const { clearNotices } = vault;
  const latest = useLatest(clearNotices);
  useEffect(() => () => latest.current(), [latest]);

  const submit = async (current: string | null, newPassword: string) => {
    clearNotices();
    const done =
      form === "remove"
        ? await vault.removePassword(current ?? "")
        : await vault.setPassword(current, newPassword);
    if (done) setForm(null);
    return done;
  };

  return (
    <>
      <SectionTitle
        title="Kasa"
        description="Belgeleriniz ve sohbetleriniz bu cihazdaki şifreli kasada durur. Anahtar hiçbir zaman Mirvak sunucularına gitmez."
      />
      {vault.error ? (
        <p className="settings-error-box" role="alert">
          {vault.error}
        </p>
      ) : null}
      {vault.notice ? <p className="settings-notice-box">{vault.notice}</p> : null}

      <SectionLabel>Koruma</SectionLabel>
      <Card tone={withPassword ? "local" : "surface"} className="protection-card">
        <div className="settings-row settings-row-bare">
          {withPassword ? (
            <span className="settings-row-icon tone-text-local">
              <KeyIcon size={18} />
            </span>
          ) : vault.keyInKeychain ? (
            <span className="settings-row-icon">
              <ShieldTickIcon size={18} />
            </span>
          ) : (
            <span className="settings-row-icon tone-text-cloud">
              <WarningIcon size={18} />
            </span>
          )}
          <div className="settings-row-text">
            <div className="settings-row-title">{protection.title}</div>
            <div className="settings-row-soft">{protection.text}</div>
          </div>
          {form === null ? (
            withPassword ? (
              <span className="settings-buttons">
                <Button onClick={() => setForm("change")}>Değiştir</Button>
                <Button variant="ghost" onClick={() => setForm("remove")}>
                  Kaldır
                </Button>
              </span>
            ) : (
              <Button variant="primary" onClick={() => setForm("set")}>
                Parola koy
              </Button>
            )
          ) : null}
        </div>
        {form !== null ? (
          <PasswordForm
            key={form}
            mode={form}
            busy={vault.busy}
            onCancel={() => setForm(null)}
            onSubmit={submit}
          />
        ) : null}
      </Card>

      <SectionLabel>Otomatik kilit</SectionLabel>
      <Card className="settings-row">
        <span className="settings-row-icon">
          <TimerIcon size={18} />
        </span>
        <div className="settings-row-text">
          <div className="settings-row-title">Boşta kalınca kasayı kilitle</div>
          <div className="settings-row-soft">
            Klavye ve fare kullanılmadığında süre dolunca kasa kilitlenir.
          </div>
        </div>
        <select
          className="settings-select"
          aria-label="Otomatik kilit süresi"
          value={vault.autoLockMinutes}
          onChange={(event) => {
            clearNotices();
            void vault.setAutoLock(Number(event.target.value));
          }}
        >
          {AUTO_LOCK_CHOICES.map((choice) => (
            <option key={choice.minutes} value={choice.minutes}>
              {choice.label}
            </option>
          ))}
        </select>
      </Card>

      <SectionLabel>Yedek</SectionLabel>
      <Card className="settings-row">
        <span className="settings-row-icon">
          <DriveIcon size={18} />
        </span>
        <div className="settings-row-text">
          <div className="settings-row-title">Kasayı yedekle</div>
          <div className="settings-row-soft">
            Yedek, kasanın şifreli bir kopyasıdır. Başka bir bilgisayara ya da yeniden kurulumda
            “Yedekten geri yükle” ile yerleştirilir ve kurtarma ifadenizle açılır.
          </div>
        </div>
        <Button
          onClick={() => {
            clearNotices();
            void vault.backup();
          }}
          disabled={vault.busy}
        >
          Yedek al
        </Button>
      </Card>

      <div className="settings-gap" />
      <Note tone="cloud" icon={<WarningIcon size={14} />}>
        Kurtarma ifadesi yalnızca kurulumda bir kez gösterildi ve hiçbir yerde saklanmıyor. Yedek ve
        yeni bir cihaz ancak onunla açılır; güvenli bir yerde durduğundan emin olun.
      </Note>
      {vault.path ? <p className="settings-path">Kasa dosyası: {vault.path}</p> : null}
    </>
  );
}
