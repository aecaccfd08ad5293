// The records the core answers, as the page reads them (keys as sent, camelCase).

export type Id = string;
export type KeyMode = "keychain" | "password";

export interface VaultStatus {
  exists: boolean;
  unlocked: boolean;
  mode: KeyMode | null;
  path: string;
  /** The open vault's key is known to be in the system's key store; false while locked. */
  keyInKeychain: boolean;
  /** A restored copy that no unlock has opened: it may be put aside in one step. */
  unopenedCopy: boolean;
  /**
   * The open vault had no key record when its phrase unlock put its key into the key store, as
   * after a restore: it now opens without any password it had. False once locked or re-keyed.
   */
  restoredToKeychain: boolean;
}

export interface VaultCreated {
  recoveryPhrase: string[];
}

export interface VaultPrefs {
  autoLockMinutes: number;
}

export type Locality = "local" | "cloud";

export interface ConversationSummary {
  id: Id;
  title: string;
  locality: Locality;
  updatedAt: string;
}

export type Role = "user" | "assistant";

export interface MessageRecord {
  id: Id;
  role: Role;
  content: string;
  sentContent: string | null;
  createdAt: string;
}

export type EntityKind = "tckn" | "vkn" | "tel" | "esas" | "kisi" | "kurum" | "adres";

export interface MaskingSettings {
  enabled: boolean;
  rules: Record<string, boolean>;
  askBeforeSend: boolean;
}

export interface DictionaryEntry {
  value: string;
  kind: string;
}

export interface MaskEntry {
  token: string;
  real: string;
  kind: string;
  kindLabel: string;
}

export interface MaskResult {
  masked: string;
  replaced: number;
  entries: MaskEntry[];
}

export interface MaskRequest {
  conversationId: Id | null;
  text: string;
}

export type FileStatus = "processing" | "ready" | "failed";

export interface VaultFileInfo {
  id: Id;
  conversationId: Id | null;
  name: string;
  kind: string;
  status: FileStatus;
  extractedChars: number | null;
  sizeBytes: number;
  method: "ocr" | "text" | null;
  error: string | null;
  createdAt: string;
}

export interface DocumentSummary {
  id: Id;
  conversationId: Id | null;
  messageId: Id | null;
  title: string;
  conversationTitle: string | null;
  chars: number;
  createdAt: string;
  updatedAt: string;
}

export interface DocumentRecord {
  id: Id;
  conversationId: Id | null;
  title: string;
  content: string;
  updatedAt: string;
}

export type ExportFormat = "docx" | "udf";

export interface QuotaItem {
  id: string;
  label: string;
  used: number;
  limit: number | null;
}

export interface AccountProfile {
  name: string;
  email: string;
  initials: string;
  plan: string | null;
  period: string | null;
  renewsAt: string | null;
  quotas: QuotaItem[];
}

export interface AccountStatus {
  signedIn: boolean;
  profile: AccountProfile | null;
}

export interface LoginStart {
  url: string;
}

export interface CloudSummary {
  messages: number;
  skipped: number;
  mappingEntries: number;
  files: number;
  title: string;
  preview: string;
}

/** The search service's answer, passed through by the core; the page reads "results". */
export interface DecisionSearchAnswer {
  results?: unknown[];
  [key: string]: unknown;
}

export interface DecisionDetail {
  id: string;
  citation: string;
  text: string;
}

/** A calendar event as the cloud keeps it; keys the page does not know pass through. */
export interface CalendarEvent {
  id?: number;
  title?: string;
  description?: string | null;
  location?: string | null;
  color?: string | null;
  startDate?: string;
  endDate?: string;
  isAllDay?: boolean;
  reminders?: number[];
  [key: string]: unknown;
}

export interface ChatStreamPayload {
  conversationId: Id;
  text: string;
}
