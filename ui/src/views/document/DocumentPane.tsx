import { useState } from "react";
import type { DocumentRecord, ExportFormat, Id } from "../../bridge/types";
import type { DocumentDraft } from "../../hooks/useDocuments";
import { upperTr } from "../../text/turkish";
import { CrossIcon } from "../../widgets/icons";
import "../views.css";
import "./document.css";

export interface DocumentPaneProps {
  document: DocumentRecord;
  /** The "Belge" view's form; beside the chat it is narrow. */
  wide?: boolean;
  notice: string | null;
  /** The edit in progress, shown when it belongs to this document; held by the caller. */
  draft: DocumentDraft | null;
  onDraft(draft: DocumentDraft | null): void;
  onExport(format: ExportFormat): void;
  /** Saves the edits into the document `id`; the failure's text, or none when saved. */
  onSave(id: Id, title: string, content: string): Promise<string | null>;
  /** Absent in the "Belge" view. */
  onClose?: () => void;
}

const timeFormat = new Intl.DateTimeFormat("tr-TR", { hour: "2-digit", minute: "2-digit" });

function savedAt(stored: string): string {
  const time = new Date(stored);
  return Number.isNaN(time.getTime()) ? "" : timeFormat.format(time);
}

/**
 * One document written by the assistant, with its real names: read, edited, saved, exported.
 * Edits belong to the document they were begun on: another document shown here is not edited.
 */
export function DocumentPane(props: DocumentPaneProps) {
  return <OneDocument key={props.document.id} {...props} />;
}

function OneDocument(props: DocumentPaneProps) {
  const { document, wide = false, notice, onDraft, onExport, onSave, onClose } = props;
  const draft = props.draft?.id === document.id ? props.draft : null;
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const editing = draft !== null;

  const startEditing = () => {
    setFailure(null);
    const from = { title: document.title, content: document.content };
    onDraft({ id: document.id, ...from, from });
  };
  const cancel = () => {
    setFailure(null);
    onDraft(null);
  };
  // Stays in editing until the core answers (the caller then drops the draft); a refusal keeps
  // the edits and shows why.
  const save = async () => {
    if (!draft || saving) return;
    setSaving(true);
    setFailure(null);
    const refused = await onSave(draft.id, draft.title, draft.content);
    setSaving(false);
    if (refused !== null) setFailure(refused);
  };

  return (
    <section
      className={`document-pane ${wide ? "document-pane-wide" : "document-pane-narrow"}`}
      aria-label="Açık belge"
    >
      <header className="document-head">
        <div className="document-head-text">
          {draft ? (
            <input
              className="document-title-field"
              aria-label="Belge adı"
              value={draft.title}
              readOnly={saving}
              onChange={(event) => onDraft({ ...draft, title: event.target.value })}
            />
          ) : (
            <h2 className="document-title" title={document.title}>
              {document.title}
            </h2>
          )}
          <div className="document-saved">
            {upperTr("Yerel · Kaydedildi")} {savedAt(document.updatedAt)}
          </div>
        </div>
        <div className="document-buttons">
          {editing ? (
            <>
              <button type="button" className="small-button" onClick={cancel} disabled={saving}>
                Vazgeç
              </button>
              <button
                type="button"
                className="small-button small-button-accent"
                onClick={() => void save()}
                disabled={saving}
              >
                {saving ? "Kaydediliyor…" : "Kaydet"}
              </button>
            </>
          ) : (
            <>
              <button type="button" className="small-button" onClick={startEditing}>
                Düzenle
              </button>
              <button type="button" className="small-button" onClick={() => onExport("docx")}>
                Word
              </button>
              <button type="button" className="small-button" onClick={() => onExport("udf")}>
                UDF
              </button>
              {onClose ? (
                <button
                  type="button"
                  className="small-button small-button-icon"
                  aria-label="Belgeyi kapat"
                  onClick={onClose}
                >
                  <CrossIcon size={13} />
                </button>
              ) : null}
            </>
          )}
        </div>
      </header>
      {failure ? (
        <p className="document-failure" role="alert">
          {failure}
        </p>
      ) : null}
      {notice ? <p className="document-notice">{notice}</p> : null}
      <div className="document-body scrollbar-slim">
        {draft ? (
          <textarea
            className="document-editor"
            aria-label="Belge metni"
            value={draft.content}
            readOnly={saving}
            onChange={(event) => onDraft({ ...draft, content: event.target.value })}
          />
        ) : (
          <div className="document-text">{document.content}</div>
        )}
      </div>
      <p className="local-strip document-foot">
        <span className="local-dot" aria-hidden="true" />
        Gerçek adlarla görüntüleniyor — bu hâli cihazdan çıkmaz
      </p>
    </section>
  );
}
