import type { FileRow } from "../../models/fileRow";
import { LocalityTag } from "../../widgets";
import { RetryIcon } from "../../widgets/icons";

/** How far a file's text extraction got: working, failed (with a retry), or how it was read. */
export function FileStatusCell({ file, onRetry }: { file: FileRow; onRetry(id: string): void }) {
  if (file.status === "queued") {
    return (
      <span className="file-status file-status-queued">
        <span className="file-status-dot animate-pulse" aria-hidden="true" />
        {file.statusLabel}
      </span>
    );
  }
  if (file.status === "failed") {
    return (
      <span className="file-status">
        <span className="file-status-failed" title={file.error}>
          {file.statusLabel}
        </span>
        <button type="button" className="link-button" onClick={() => onRetry(file.id)}>
          <RetryIcon size={12} />
          Yeniden dene
        </button>
      </span>
    );
  }
  return (
    <span className="file-status file-status-read">
      {/* An element, not a bare text: this tag keeps its letter case. */}
      <LocalityTag locality="local">
        <span>{file.statusLabel}</span>
      </LocalityTag>
    </span>
  );
}
