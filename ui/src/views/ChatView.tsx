import { ViewPlaceholder } from "./Placeholder";

/** The "sohbet" view: the conversation list, the chat and the side document pane. */
export function ChatView() {
  return <ViewPlaceholder name="Sohbet" />;
}
