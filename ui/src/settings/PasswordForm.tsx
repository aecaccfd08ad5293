import { useEffect, useRef, useState, type FormEvent } from "react";
import { checkNewPassword, minCharsHint, TOO_SHORT_TEXT } from "../models/passwordRule";
import { Button, PasswordField } from "../widgets";

export type PasswordMode = "set" | "change" | "remove";

const SUBMIT_LABEL: Record<PasswordMode, string> = {
  set: "Parolayı koy",
  change: "Parolayı değiştir",
  remove: "Parolayı kaldır",
};

export interface PasswordFormProps {
  mode: PasswordMode;
  busy: boolean;
  onCancel(): void;
  /** Resolves true when the core took the change; a refusal keeps the form as typed. */
  onSubmit(current: string | null, newPassword: string): Promise<boolean>;
}

/** Puts, changes or removes the master password inside the protection card. */
export function PasswordForm({ mode, busy, onCancel, onSubmit }: PasswordFormProps) {
  const [current, setCurrent] = useState("");
  const [next, setNext] = useState("");
  const [again, setAgain] = useState("");
  const first = useRef<HTMLInputElement>(null);
  const asksCurrent = mode !== "set";
  const asksNew = mode !== "remove";

  useEffect(() => first.current?.focus(), []);

  const newCheck = checkNewPassword(next, again);
  const tooShort = asksNew && newCheck.tooShort;
  const mismatch = asksNew && again.length > 0 && again !== next;
  const allowed = (!asksCurrent || current.length > 0) && (!asksNew || newCheck.acceptable);

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (!allowed || busy) return;
    void onSubmit(asksCurrent ? current : null, next);
  };

  return (
    <form className="password-form" onSubmit={submit}>
      {asksCurrent ? (
        <PasswordField
          ref={first}
          className="field"
          placeholder="Mevcut ana parola"
          label="Mevcut ana parola"
          autoComplete="current-password"
          value={current}
          onChange={setCurrent}
        />
      ) : null}
      {asksNew ? (
        <>
          <PasswordField
            ref={asksCurrent ? undefined : first}
            className="field"
            placeholder={minCharsHint("Yeni ana parola")}
            label="Yeni ana parola"
            autoComplete="new-password"
            value={next}
            onChange={setNext}
          />
          <PasswordField
            className="field"
            placeholder="Yeni parolayı tekrar yazın"
            label="Yeni parolayı tekrar yazın"
            autoComplete="new-password"
            value={again}
            onChange={setAgain}
          />
        </>
      ) : null}
      {tooShort ? <p className="password-message">{TOO_SHORT_TEXT}</p> : null}
      {mismatch ? <p className="password-message">Parolalar eşleşmiyor.</p> : null}
      <div className="password-buttons">
        <Button onClick={onCancel}>Vazgeç</Button>
        <Button
          type="submit"
          variant={mode === "remove" ? "danger" : "primary"}
          disabled={!allowed || busy}
        >
          {SUBMIT_LABEL[mode]}
        </Button>
      </div>
    </form>
  );
}
