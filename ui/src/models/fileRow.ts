import type { Id, VaultFileInfo } from "../bridge/types";
import { formatCount, formatFileSize } from "../text/turkish";

export type FileRowStatus = "queued" | "failed" | "ocr" | "text-layer";

/** What the file views show of a file of the vault. */
export interface FileRow {
  id: Id;
  name: string;
  kind: string;
  status: FileRowStatus;
  statusLabel: string;
  extracted: string;
  size: string;
  error?: string;
  conversationId: Id | null;
}

const STATUS_LABELS: Record<FileRowStatus, string> = {
  queued: "İşleniyor…",
  failed: "Okunamadı",
  ocr: "Yerel OCR",
  "text-layer": "Metin katmanı",
};

const statusOf = (file: VaultFileInfo): FileRowStatus =>
  file.status === "processing"
    ? "queued"
    : file.status === "failed"
      ? "failed"
      : file.method === "ocr"
        ? "ocr"
        : "text-layer";

export function fileRow(file: VaultFileInfo): FileRow {
  const status = statusOf(file);
  const row: FileRow = {
    id: file.id,
    name: file.name,
    kind: file.kind,
    status,
    statusLabel: STATUS_LABELS[status],
    extracted: file.extractedChars === null ? "–" : `${formatCount(file.extractedChars)} kr`,
    size: formatFileSize(file.sizeBytes),
    conversationId: file.conversationId,
  };
  if (file.error !== null) row.error = file.error;
  return row;
}
