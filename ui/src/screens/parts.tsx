// Pieces the set-up and unlock screens share.
import { useEffect, useRef, useState, type ButtonHTMLAttributes, type ReactNode } from "react";
import { PadlockIcon, ShieldTickIcon } from "../widgets/icons";

/** The hook's error text, word for word. */
export function ErrorNote({ text }: { text: string | null | undefined }) {
  if (!text) return null;
  return (
    <p className="error-note" role="alert">
      {text}
    </p>
  );
}

interface ScreenButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  /** The larger form of the set-up and phrase screens. */
  large?: boolean;
}

export function PrimaryButton({ large, className, ...rest }: ScreenButtonProps) {
  return (
    <button
      type="button"
      {...rest}
      className={`screen-primary${large ? " screen-primary-large" : ""} ${className ?? ""}`}
    />
  );
}

export function LinkButton({ className, ...rest }: ButtonHTMLAttributes<HTMLButtonElement>) {
  return <button type="button" {...rest} className={`screen-link ${className ?? ""}`} />;
}

export function Reassurance({ lines }: { lines: [string, string] }) {
  return (
    <ul className="reassurance">
      <li>
        <PadlockIcon size={13} />
        <span>{lines[0]}</span>
      </li>
      <li>
        <ShieldTickIcon size={13} />
        <span>{lines[1]}</span>
      </li>
    </ul>
  );
}

const COPIED_MS = 1600;

/**
 * Writes a text to the clipboard when the page may (a failure goes unnoticed); `copied` reads
 * true for 1.6 s after each copy.
 */
export function useCopy(): { copied: boolean; copy(text: string): void } {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  const copy = (text: string) => {
    try {
      void navigator.clipboard?.writeText(text).catch(() => undefined);
    } catch {
      // No clipboard for this page: the label still confirms the click.
    }
    setCopied(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };
  return { copied, copy };
}

export function StepLabel({ children }: { children: ReactNode }) {
  return <div className="step-label">{children}</div>;
}
