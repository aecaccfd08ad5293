import { useState } from "react";
import type {
  DocumentRecord,
  DocumentSummary,
  ExportFormat,
  Id,
} from "../../bridge/types";
import type { DocumentDraft } from "../../hooks/useDocuments";
import { relativeTimeLabel } from "../../text/relativeTimeLabel";
import { ConfirmDeleteDialog } from "../ConfirmDeleteDialog";
import { DocumentPane } from "./DocumentPane";
import { PageIcon, TrashIcon } from "../../widgets/icons";
import "../views.css";
import "./document.css";

export interface DocumentsViewProps {
  list: DocumentSummary[];
  open: DocumentRecord | null;
  notice: string | null;
  draft: DocumentDraft | null;
  onDraft(draft: DocumentDraft | null): void;
  /** True until the list has been read once. */
  loading?: boolean;
  onSelect(id: Id): void;
  onDelete(id: Id): void;
  onExport(format: ExportFormat): void;
  onSave(id: Id, title: string, content: string): Promise<string | null>;
}

/** The "Belge" view: every document the assistant wrote, and the one open beside the list. */
export function DocumentsView({
  list,
  open,
  notice,
  draft,
  onDraft,
  loading = false,
  onSelect,
  onDelete,
  onExport,
  onSave,
}: DocumentsViewProps) {
  const [deleting, setDeleting] = useState<DocumentSummary | null>(null);

  return (
    <section className="documents-view" aria-label="Belge">
      <aside className="documents-column">
        <h1 className="view-heading">Belgeler</h1>
        <p className="documents-lead">
          Sohbetlerde hazırlanan dilekçe ve yazılar. Kasada, gerçek adlarla.
        </p>
        {list.length === 0 ? (
          <p className="documents-empty">
            {loading
              ? "Belgeler okunuyor…"
              : "Henüz belge yok. Sohbette yapay zekâdan bir dilekçe istediğinizde burada görünür."}
          </p>
        ) : (
          <ul className="documents-list scrollbar-slim">
            {list.map((entry) => (
              <li
                key={entry.id}
                className={`doc-entry${open?.id === entry.id ? " doc-entry-open" : ""}`}
              >
                <button
                  type="button"
                  className="doc-entry-main"
                  aria-current={open?.id === entry.id ? "true" : undefined}
                  onClick={() => onSelect(entry.id)}
                >
                  <span className="doc-entry-icon" aria-hidden="true">
                    <PageIcon size={15} />
                  </span>
                  <span className="doc-entry-text">
                    <span className="doc-entry-title">{entry.title}</span>
                    <span className="doc-entry-sub">
                      {entry.conversationTitle ?? "Sohbet silinmiş"} ·{" "}
                      {relativeTimeLabel(entry.updatedAt)}
                    </span>
                  </span>
                </button>
                <button
                  type="button"
                  className="row-delete"
                  aria-label={`${entry.title} belgesini sil`}
                  onClick={() => setDeleting(entry)}
                >
                  <TrashIcon size={14} />
                </button>
              </li>
            ))}
          </ul>
        )}
      </aside>
      {open ? (
        <DocumentPane
          document={open}
          wide
          notice={notice}
          draft={draft}
          onDraft={onDraft}
          onExport={onExport}
          onSave={onSave}
        />
      ) : (
        <div className="documents-none">Soldan bir belge seçin.</div>
      )}
      <ConfirmDeleteDialog
        open={deleting !== null}
        heading="Belge silinsin mi?"
        text={`“${deleting?.title ?? ""}” kasadan kalıcı olarak silinir. Dışa aktardığınız kopyalar etkilenmez.`}
        onCancel={() => setDeleting(null)}
        onConfirm={() => {
          if (deleting) onDelete(deleting.id);
          setDeleting(null);
        }}
      />
    </section>
  );
}
