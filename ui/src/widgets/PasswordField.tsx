import type { Ref } from "react";

export interface PasswordFieldProps {
  className: string;
  placeholder: string;
  /** The accessible name, where the placeholder alone does not name the field. */
  label?: string;
  value: string;
  onChange(value: string): void;
  autoComplete?: "current-password" | "new-password";
  autoFocus?: boolean;
  /** Enter in the field. */
  onEnter?: () => void;
  ref?: Ref<HTMLInputElement>;
}

/** A master password's field: what is typed is hidden and kept as typed, spaces included. */
export function PasswordField({ label, onChange, onEnter, ...input }: PasswordFieldProps) {
  return (
    <input
      {...input}
      type="password"
      aria-label={label}
      onChange={(event) => onChange(event.target.value)}
      onKeyDown={
        onEnter
          ? (event) => {
              if (event.key === "Enter") onEnter();
            }
          : undefined
      }
    />
  );
}
