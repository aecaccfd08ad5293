import { useEffect, useRef, useState, type FormEvent } from "react";
import { Button } from "../widgets";

export type PasswordMode = "set" | "change" | "remove";

const MIN_LENGTH = 8;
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

  const tooShort = asksNew && next.length > 0 && next.length < MIN_LENGTH;
  const mismatch = asksNew && again.length > 0 && again !== next;
  const allowed =
    (!asksCurrent || current.length > 0) &&
    (!asksNew || (next.length >= MIN_LENGTH && next === again));

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (!allowed || busy) return;
    void onSubmit(asksCurrent ? current : null, next);
  };

  return (
    <form className="password-form" onSubmit={submit}>
      {asksCurrent ? (
        <input
          ref={first}
          type="password"
          className="field"
          placeholder="Mevcut ana parola"
          aria-label="Mevcut ana parola"
          autoComplete="current-password"
          value={current}
          onChange={(event) => setCurrent(event.target.value)}
        />
      ) : null}
      {asksNew ? (
        <>
          <input
            ref={asksCurrent ? undefined : first}
            type="password"
            className="field"
            placeholder="Yeni ana parola (en az 8 karakter)"
            aria-label="Yeni ana parola"
            autoComplete="new-password"
            value={next}
            onChange={(event) => setNext(event.target.value)}
          />
          <input
            type="password"
            className="field"
            placeholder="Yeni parolayı tekrar yazın"
            aria-label="Yeni parolayı tekrar yazın"
            autoComplete="new-password"
            value={again}
            onChange={(event) => setAgain(event.target.value)}
          />
        </>
      ) : null}
      {tooShort ? <p className="password-message">Parola en az 8 karakter olmalı.</p> : null}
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
