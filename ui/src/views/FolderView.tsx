import { ViewPlaceholder } from "./Placeholder";

/** The "klasor" view: the files of the vault. */
export function FolderView() {
  return <ViewPlaceholder name="Klasör" />;
}
