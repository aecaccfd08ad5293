import { useCallback, useState } from "react";
import { draftChanged, type DocumentsHook } from "../hooks/useDocuments";
import { useLatest } from "../hooks/useLatest";

export interface UnsavedEditsQuestion {
  /** The document's title as stored when the edit began. */
  title: string;
  reason: "leave" | "lock";
  busy: boolean;
  failure: string | null;
}

export interface UnsavedEdits {
  /** The question being asked, or none. */
  question: UnsavedEditsQuestion | null;
  /**
   * Runs `then` at once when no changed edit would go with it; otherwise asks first (save,
   * discard or stay). `leaves` tells whether the step hides the edit; a lock always does.
   */
  guard(reason: "leave" | "lock", leaves: boolean, then: () => void): void;
  save(): void;
  discard(): void;
  stay(): void;
  /** Saves a changed edit into its own document, then locks: for the idle lock, which asks no one. */
  saveThenLock(lock: () => Promise<void>): Promise<void>;
  /** What the page tells after the unlock about an edit saved at the idle lock. */
  notice: string | null;
  dismissNotice(): void;
}

/** What becomes of a document's unsaved edits when the pane that holds them is about to go. */
export function useUnsavedEdits(documents: DocumentsHook): UnsavedEdits {
  const [question, setQuestion] = useState<UnsavedEditsQuestion | null>(null);
  const [next, setNext] = useState<{ then: () => void } | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const latest = useLatest({ documents, question, next });

  const guard = useCallback(
    (reason: "leave" | "lock", leaves: boolean, then: () => void) => {
      const { draft, edit } = latest.current.documents;
      if (!draft || !leaves) {
        then();
      } else if (!draftChanged(draft)) {
        edit(null);
        then();
      } else {
        setQuestion({ title: draft.from.title, reason, busy: false, failure: null });
        setNext({ then });
      }
    },
    [latest],
  );

  const close = () => {
    setQuestion(null);
    setNext(null);
  };

  const save = () => {
    const { documents: docs, question: asked, next: then } = latest.current;
    const draft = docs.draft;
    if (!asked || asked.busy || !draft) return;
    setQuestion({ ...asked, busy: true, failure: null });
    // The draft carries its own document's id: the edit goes there, whatever is open now.
    void docs.save(draft.id, draft.title, draft.content).then((refused) => {
      if (refused !== null) {
        setQuestion((now) => (now ? { ...now, busy: false, failure: refused } : now));
        return;
      }
      close();
      then?.then();
    });
  };

  const discard = () => {
    const { documents: docs, question: asked, next: then } = latest.current;
    if (!asked || asked.busy) return;
    docs.edit(null);
    close();
    then?.then();
  };

  const stay = () => {
    if (latest.current.question?.busy) return;
    close();
  };

  const saveThenLock = useCallback(
    async (lock: () => Promise<void>) => {
      setQuestion(null);
      setNext(null);
      const { draft, save: store } = latest.current.documents;
      if (draft && draftChanged(draft)) {
        const refused = await store(draft.id, draft.title, draft.content);
        setNotice(
          refused === null
            ? `Kasa kilitlenmeden önce “${draft.title}” belgesindeki değişiklikler kaydedildi.`
            : `Kasa kilitlenmeden önce “${draft.from.title}” belgesindeki değişiklikler kaydedilemedi: ${refused.replace(/[.!]\s*$/, "")}. Değişiklikler silinmedi; belgeyi açıp yeniden kaydedin.`,
        );
      }
      await lock();
    },
    [latest],
  );

  return {
    question,
    guard,
    save,
    discard,
    stay,
    saveThenLock,
    notice,
    dismissNotice: () => setNotice(null),
  };
}
