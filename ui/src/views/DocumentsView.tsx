import { ViewPlaceholder } from "./Placeholder";

/** The "belge" view: the documents of the vault. */
export function DocumentsView() {
  return <ViewPlaceholder name="Belge" />;
}
