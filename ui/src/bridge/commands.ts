// One wrapper per command of the core, with the argument keys exactly as sent. A key that may
// be null is always sent (as null), never left out.
import { callCommand } from "./ipc";
import type {
  AccountProfile,
  AccountStatus,
  CalendarEvent,
  CloudSummary,
  ConversationSummary,
  DecisionDetail,
  DecisionSearchAnswer,
  DictionaryEntry,
  DocumentRecord,
  DocumentSummary,
  ExportFormat,
  Id,
  LoginStart,
  MaskEntry,
  MaskRequest,
  MaskResult,
  MaskingSettings,
  MessageRecord,
  Role,
  VaultCreated,
  VaultFileInfo,
  VaultPrefs,
  VaultStatus,
} from "./types";

// The vault.
export const vaultStatus = () => callCommand<VaultStatus>("vault_status");
/** An empty password is sent as null: the key then goes to the credential store. */
export const vaultCreate = (password: string | null) =>
  callCommand<VaultCreated>("vault_create", { password: password ? password : null });
export const vaultUnlock = () => callCommand<null>("vault_unlock");
export const vaultUnlockWithPassword = (password: string) =>
  callCommand<null>("vault_unlock_with_password", { password });
export const vaultUnlockWithRecoveryPhrase = (phrase: string) =>
  callCommand<null>("vault_unlock_with_recovery_phrase", { phrase: phrase.trim() });
export const vaultLock = () => callCommand<null>("vault_lock");
export const vaultPrefsGet = () => callCommand<VaultPrefs>("vault_prefs_get");
export const vaultSetAutoLock = (minutes: number) =>
  callCommand<null>("vault_set_auto_lock", { minutes });
export const vaultSetPassword = (current: string | null, newPassword: string) =>
  callCommand<null>("vault_set_password", { current, newPassword });
export const vaultRemovePassword = (current: string) =>
  callCommand<null>("vault_remove_password", { current });
/** The saved file's path, or null when the dialog was cancelled. */
export const vaultBackup = () => callCommand<string | null>("vault_backup");
/** True when a backup was copied in, false when the dialog was cancelled. */
export const vaultRestore = () => callCommand<boolean>("vault_restore");
export const vaultDestroy = (confirmation: string) =>
  callCommand<null>("vault_destroy", { confirmation: confirmation.trim() });
export const vaultReveal = () => callCommand<null>("vault_reveal");
/** Removes a restored copy that no unlock has opened; the core refuses any other vault. */
export const vaultDiscardRestored = () => callCommand<null>("vault_discard_restored");

// Conversations and messages.
export const conversationList = () => callCommand<ConversationSummary[]>("conversation_list");
export const conversationCreate = (title: string) =>
  callCommand<Id>("conversation_create", { title });
export const conversationRename = (conversationId: Id, title: string) =>
  callCommand<null>("conversation_rename", { conversationId, title });
export const conversationDelete = (conversationId: Id) =>
  callCommand<null>("conversation_delete", { conversationId });
export const messageList = (conversationId: Id) =>
  callCommand<MessageRecord[]>("message_list", { conversationId });
export const messageAppend = (
  conversationId: Id,
  role: Role,
  content: string,
  sentContent: string | null,
) => callCommand<Id>("message_append", { conversationId, role, content, sentContent });

// Masking and the party-name dictionary.
export const maskingSettingsGet = () => callCommand<MaskingSettings>("masking_settings_get");
export const maskingSettingsSet = (settings: MaskingSettings) =>
  callCommand<null>("masking_settings_set", { settings });
export const dictionaryList = () => callCommand<DictionaryEntry[]>("dictionary_list");
export const dictionaryAdd = (value: string, kind: string) =>
  callCommand<null>("dictionary_add", { value, kind });
export const dictionaryRemove = (value: string) =>
  callCommand<null>("dictionary_remove", { value });
export const maskingPreview = (request: MaskRequest) =>
  callCommand<MaskResult>("masking_preview", {
    request: { conversationId: request.conversationId, text: request.text },
  });
export const maskingCommit = (request: { conversationId: Id; text: string }) =>
  callCommand<MaskResult>("masking_commit", {
    request: { conversationId: request.conversationId, text: request.text },
  });
export const maskingUnmask = (conversationId: Id, text: string) =>
  callCommand<string>("masking_unmask", { conversationId, text });
export const mappingTable = (conversationId: Id) =>
  callCommand<MaskEntry[]>("mapping_table", { conversationId });

// Files of the vault.
export const filesAdd = (conversationId: Id | null) =>
  callCommand<VaultFileInfo[]>("files_add", { conversationId });
export const filesList = (conversationId: Id | null = null) =>
  callCommand<VaultFileInfo[]>("files_list", { conversationId });
export const fileAttach = (id: Id, conversationId: Id) =>
  callCommand<null>("file_attach", { id, conversationId });
export const fileDelete = (id: Id) => callCommand<null>("file_delete", { id });
export const fileRetry = (id: Id) => callCommand<null>("file_retry", { id });
export const fileText = (id: Id) => callCommand<string | null>("file_text", { id });

// Documents.
export const documentsList = (conversationId: Id | null = null) =>
  callCommand<DocumentSummary[]>("documents_list", { conversationId });
export const documentGet = (id: Id) => callCommand<DocumentRecord>("document_get", { id });
export const documentUpdate = (id: Id, title: string, content: string) =>
  callCommand<null>("document_update", { id, title, content });
export const documentDelete = (id: Id) => callCommand<null>("document_delete", { id });
/** The saved file's path, or null when the dialog was cancelled. */
export const documentExport = (id: Id, format: ExportFormat) =>
  callCommand<string | null>("document_export", { id, format });

// The account and sign-in.
export const accountStatus = () => callCommand<AccountStatus>("account_status");
export const accountLoginBegin = () => callCommand<LoginStart>("account_login_begin");
export const accountLoginWait = () => callCommand<AccountProfile>("account_login_wait");
export const accountLoginCancel = () => callCommand<null>("account_login_cancel");
export const accountOpenLoginPage = (url: string) =>
  callCommand<null>("account_open_login_page", { url });
export const accountLogout = () => callCommand<null>("account_logout");
export const openWeb = (path: string) => callCommand<null>("open_web", { path });

// The cloud chat and the cloud copy.
export const chatStatus = () => callCommand<boolean>("chat_status");
export const chatReply = (conversationId: Id) =>
  callCommand<Id>("chat_reply", { conversationId });
export const chatCancel = () => callCommand<null>("chat_cancel");
export const cloudSummary = (conversationId: Id) =>
  callCommand<CloudSummary>("cloud_summary", { conversationId });
export const cloudSend = (conversationId: Id) =>
  callCommand<string>("cloud_send", { conversationId });

// Court decisions and the calendar.
export const decisionsSearch = (query: string, fromYear: number | null, toYear: number | null) =>
  callCommand<DecisionSearchAnswer>("decisions_search", { query, fromYear, toYear });
export const decisionDetail = (id: string) =>
  callCommand<DecisionDetail>("decision_detail", { id });
export const calendarEvents = (start: string, end: string) =>
  callCommand<CalendarEvent[]>("calendar_events", { start, end });
export const calendarSave = (id: number | null, event: CalendarEvent) =>
  callCommand<CalendarEvent>("calendar_save", { id, event });
export const calendarDelete = (id: number) => callCommand<null>("calendar_delete", { id });
