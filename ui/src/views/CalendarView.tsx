import { ViewPlaceholder } from "./Placeholder";

export interface CalendarViewProps {
  signedIn: boolean;
  onSignIn(): void;
}

/** The "takvim" view: calendar events. */
export function CalendarView(_props: CalendarViewProps) {
  return <ViewPlaceholder name="Takvim" />;
}
