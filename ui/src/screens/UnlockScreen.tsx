import { useState } from "react";
import type { KeyMode } from "../bridge/types";
import { AppMark, PasswordField } from "../widgets";
import { CenteredStage } from "../widgets/CenteredStage";
import { ScreenCard } from "../widgets/ScreenCard";
import { useSingleSubmit } from "../hooks/useSingleSubmit";
import { DiscardRestoredDialog } from "./DiscardRestoredDialog";
import { ErrorNote, LinkButton, PrimaryButton, Reassurance } from "./parts";

export interface UnlockScreenProps {
  /** The key mode of the status; none after a restore removed the key record. */
  mode: KeyMode | null;
  /** Why the key store did not open the vault, as the core told it; none while it has not failed. */
  keychainError: string | null;
  busy: boolean;
  error: string | null;
  onKeychain(): Promise<unknown>;
  onPassword(password: string): Promise<unknown>;
  onPhrase(phrase: string): Promise<unknown>;
  /**
   * Given only for a restored copy that no unlock has opened: removes it and leads back to the
   * set-up (none once removed, else the core's text). A vault that has been opened goes only
   * through the typed confirmation of the settings.
   */
  onDiscard?: () => Promise<string | null>;
}

/** Opens a locked vault: through the credential store, the master password or the phrase. */
export function UnlockScreen(props: UnlockScreenProps) {
  const { mode, keychainError, busy, error } = props;
  const [leftKeychain, setLeftKeychain] = useState(false);
  const [recoveryMode, setRecoveryMode] = useState(mode !== "password");
  const [password, setPassword] = useState("");
  const [phrase, setPhrase] = useState("");
  const [discarding, setDiscarding] = useState(false);
  const submit = useSingleSubmit(busy);

  const buttonText = busy ? "Açılıyor…" : "Kasayı aç";

  if (mode === "keychain" && keychainError === null && !leftKeychain) {
    return (
      <UnlockCard heading="Kasa kilitli">
        <p className="screen-text">
          Kasa anahtarı bu cihazın anahtar deposunda duruyor. Açmak için işletim sistemi sizden
          onay isteyebilir.
        </p>
        <ErrorNote text={error} />
        <PrimaryButton
          className="screen-gap-22"
          disabled={busy}
          onClick={() => submit(props.onKeychain)}
        >
          {buttonText}
        </PrimaryButton>
        <LinkButton onClick={() => setLeftKeychain(true)}>Kurtarma ifadesiyle aç</LinkButton>
      </UnlockCard>
    );
  }

  const unlockWithPassword = () => {
    // The password goes as typed: a space at either end is part of it.
    if (password.length > 0) submit(() => props.onPassword(password));
  };
  const unlock = () => {
    if (recoveryMode) {
      const trimmed = phrase.trim();
      if (trimmed) submit(() => props.onPhrase(trimmed));
    } else {
      unlockWithPassword();
    }
  };
  const empty = recoveryMode ? phrase.trim() === "" : password === "";

  return (
    <UnlockCard heading="Kasanızı açın">
      <p className="screen-text">
        {recoveryMode
          ? phraseLead(mode, keychainError)
          : "Kasa ana parolanızla şifrelendi. Parola yalnızca bu cihazda doğrulanır."}
      </p>
      {recoveryMode ? (
        <textarea
          className="screen-field unlock-phrase"
          rows={3}
          placeholder="on iki kelimeyi boşlukla ayırarak yazın"
          value={phrase}
          onChange={(event) => setPhrase(event.target.value)}
        />
      ) : (
        <PasswordField
          className="screen-field unlock-password"
          placeholder="Ana parola"
          autoFocus
          value={password}
          onChange={setPassword}
          onEnter={unlockWithPassword}
        />
      )}
      <ErrorNote text={error} />
      <PrimaryButton className="screen-gap-20" disabled={busy || empty} onClick={unlock}>
        {buttonText}
      </PrimaryButton>
      {mode === "password" && (
        <LinkButton onClick={() => setRecoveryMode(!recoveryMode)}>
          {recoveryMode ? "Parolayla aç" : "Parolamı unuttum — kurtarma ifadesi"}
        </LinkButton>
      )}
      {props.onDiscard && (
        <>
          <LinkButton disabled={busy} onClick={() => setDiscarding(true)}>
            Başka bir yedek seç ya da yeni kasa oluştur
          </LinkButton>
          <DiscardRestoredDialog
            open={discarding}
            onCancel={() => setDiscarding(false)}
            onDiscard={props.onDiscard}
          />
        </>
      )}
      <Reassurance
        lines={[
          "Kasa açılana kadar hiçbir belge okunamaz.",
          "Parolanız ve kurtarma ifadeniz cihazdan çıkmaz.",
        ]}
      />
    </UnlockCard>
  );
}

/**
 * What stands above the phrase field: why the key store did not open the vault (unreachable, or
 * no key of this vault in it: the core tells which), that no key is kept here (no key record),
 * or only the way in, for a person who chose the phrase.
 */
function phraseLead(mode: KeyMode | null, keychainError: string | null): string {
  if (keychainError !== null) return keychainError;
  if (mode === null) {
    return "Kasa anahtarı bu cihazda bulunamadı. 12 kelimelik kurtarma ifadenizi girerek kasayı açabilirsiniz.";
  }
  return "12 kelimelik kurtarma ifadenizi girerek kasayı açabilirsiniz.";
}

function UnlockCard({ heading, children }: { heading: string; children: React.ReactNode }) {
  return (
    <CenteredStage>
      <ScreenCard title="Mirvak AI Verovuzo" width={560}>
        <div className="screen-body screen-centred">
          <AppMark variant="tile" />
          <h1 className="screen-heading screen-heading-gap">{heading}</h1>
          {children}
        </div>
      </ScreenCard>
    </CenteredStage>
  );
}
