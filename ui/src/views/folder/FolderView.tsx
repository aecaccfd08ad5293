import { useState } from "react";
import type { Id } from "../../bridge/types";
import type { FileRow } from "../../models/fileRow";
import { upperTr } from "../../text/turkish";
import { Button } from "../../widgets";
import { ConfirmDeleteDialog } from "../ConfirmDeleteDialog";
import { FileStatusCell } from "./FileStatusCell";
import { MessagePlusIcon, PageIcon, PlusIcon, TrashIcon } from "../../widgets/icons";
import "../views.css";
import "./folder.css";

export interface FolderViewProps {
  files: FileRow[];
  /** The heading; "Belgeler" unless given. */
  title?: string;
  /** True until the file list has been read once. */
  loading?: boolean;
  onAdd(): void;
  /** Absent while the action is not offered. */
  onChatWith?: () => void;
  onDelete(id: Id): void;
  onRetry(id: Id): void;
}

const COLUMNS = ["Dosya", "Tür", "Durum", "Çıkarılan", "Boyut", ""];

/** The "Klasör" view: the files imported into the vault and how far their reading got. */
export function FolderView({
  files,
  title = "Belgeler",
  loading = false,
  onAdd,
  onChatWith,
  onDelete,
  onRetry,
}: FolderViewProps) {
  const [deleting, setDeleting] = useState<FileRow | null>(null);

  return (
    <section className="folder-view" aria-label="Klasör">
      <header className="folder-head">
        <div>
          <div className="folder-kicker">{upperTr("Kasa")}</div>
          <h1 className="view-heading">{title}</h1>
        </div>
        <div className="folder-actions">
          <Button onClick={onAdd}>
            <PlusIcon size={14} />
            Dosya ekle
          </Button>
          {onChatWith ? (
            <Button className="btn-rail" onClick={onChatWith}>
              <MessagePlusIcon size={14} />
              Bu dosyalarla sohbet et
            </Button>
          ) : null}
        </div>
      </header>
      <p className="local-strip folder-note">
        <span className="local-dot" aria-hidden="true" />
        Dosyalar şifreli kasada saklanıyor. Metin çıkarma ve OCR bu cihazda yapılıyor; hiçbir dosya
        sunucuya yüklenmiyor. Sohbette yapay zekâya yalnızca maskelenmiş metin gider.
      </p>
      {loading && files.length === 0 ? (
        <div className="folder-empty">
          <p className="folder-empty-hint">Belgeler okunuyor…</p>
        </div>
      ) : files.length === 0 ? (
        <div className="folder-empty">
          <p className="folder-empty-title">Kasada henüz belge yok</p>
          <p className="folder-empty-hint">
            PDF, UDF, EYP, TIFF, görüntü ve DOCX ekleyebilirsiniz. Taranmış belgeler bu cihazda OCR
            ile okunur.
          </p>
        </div>
      ) : (
        <div className="folder-table-scroll scrollbar-slim">
          <table className="folder-table">
            <colgroup>
              <col />
              <col className="col-kind" />
              <col className="col-status" />
              <col className="col-extracted" />
              <col className="col-size" />
              <col className="col-delete" />
            </colgroup>
            <thead>
              <tr>
                {COLUMNS.map((heading, at) => (
                  <th key={at} scope="col">
                    {upperTr(heading)}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {files.map((file) => (
                <tr key={file.id} className="folder-row">
                  <td>
                    <span className="file-name">
                      <span className="file-tile" aria-hidden="true">
                        <PageIcon size={14} />
                      </span>
                      <span className="file-name-text" title={file.name}>
                        {file.name}
                      </span>
                    </span>
                  </td>
                  <td className="mono">{file.kind}</td>
                  <td>
                    <FileStatusCell file={file} onRetry={onRetry} />
                  </td>
                  <td className="mono">{file.extracted}</td>
                  <td className="mono">{file.size}</td>
                  <td>
                    <button
                      type="button"
                      className="row-delete"
                      aria-label={`${file.name} dosyasını sil`}
                      onClick={() => setDeleting(file)}
                    >
                      <TrashIcon size={14} />
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      <ConfirmDeleteDialog
        open={deleting !== null}
        heading="Belge silinsin mi?"
        text={`“${deleting?.name ?? ""}” ve çıkarılan metni kasadan kalıcı olarak silinir. Bağlı olduğu sohbet kalır ama bu belgeye artık erişemez.`}
        onCancel={() => setDeleting(null)}
        onConfirm={() => {
          if (deleting) onDelete(deleting.id);
          setDeleting(null);
        }}
      />
    </section>
  );
}
