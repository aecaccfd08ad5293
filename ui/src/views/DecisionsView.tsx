import { ViewPlaceholder } from "./Placeholder";

export interface DecisionsViewProps {
  signedIn: boolean;
  onSignIn(): void;
}

/** The "karar" view: court-decision search. */
export function DecisionsView(_props: DecisionsViewProps) {
  return <ViewPlaceholder name="Karar" />;
}
