import { useEffect, useRef, useState } from "react";
import { Button } from "../widgets";
import { CrossIcon } from "../widgets/icons";

/** "+ Ad ekle": a name and its kind for the party-name dictionary. */
export function DictionaryAdder({ onAdd }: { onAdd(name: string, kind: string): void }) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const [kind, setKind] = useState("kisi");
  const field = useRef<HTMLInputElement>(null);
  const opener = useRef<HTMLButtonElement>(null);
  // Closing removes the focused control: focus goes back to "+ Ad ekle", never to the page.
  const refocus = useRef(false);

  useEffect(() => {
    if (open) {
      field.current?.focus();
    } else if (refocus.current) {
      refocus.current = false;
      opener.current?.focus();
    }
  }, [open]);

  const close = () => {
    refocus.current = true;
    setOpen(false);
  };

  const add = () => {
    if (name.trim().length === 0) return;
    onAdd(name, kind);
    setName("");
    close();
  };

  if (!open) {
    return (
      <button
        ref={opener}
        type="button"
        className="dictionary-open"
        onClick={() => setOpen(true)}
      >
        + Ad ekle
      </button>
    );
  }
  return (
    <span className="dictionary-adder">
      <input
        ref={field}
        className="field dictionary-name"
        placeholder="Ad ya da unvan"
        aria-label="Sözlüğe eklenecek ad"
        value={name}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          // Handled here only: the key must not go on to "+ Ad ekle", which takes focus.
          if (event.key === "Enter" || event.key === "Escape") event.preventDefault();
          if (event.key === "Enter") add();
          // What was typed stays for the next opening.
          if (event.key === "Escape") close();
        }}
      />
      <select
        className="settings-select"
        aria-label="Tür"
        value={kind}
        onChange={(event) => setKind(event.target.value)}
      >
        <option value="kisi">Kişi</option>
        <option value="kurum">Kurum</option>
      </select>
      <Button onClick={add}>Ekle</Button>
      <button
        type="button"
        className="icon-button"
        aria-label="Vazgeç"
        onClick={close}
      >
        <CrossIcon size={13} />
      </button>
    </span>
  );
}
