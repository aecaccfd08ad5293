import type { ComponentType } from "react";
import { Button } from "../widgets/Button";
import "./remote.css";

export interface SignInInviteProps {
  icon: ComponentType<{ size?: number; strokeWidth?: number }>;
  line: string;
  label: string;
  onSignIn?: () => void;
}

/** What a cloud-backed view shows without an account: why, and the way to sign in. */
export function SignInInvite({ icon: Icon, line, label, onSignIn }: SignInInviteProps) {
  return (
    <section className="sign-in-invite" aria-label={label}>
      <span className="sign-in-invite-icon">
        <Icon size={28} strokeWidth={1.6} />
      </span>
      <p>{line}</p>
      {onSignIn && (
        <Button variant="primary" onClick={onSignIn}>
          Mirvak hesabıyla giriş yap
        </Button>
      )}
    </section>
  );
}
