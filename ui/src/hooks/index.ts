export { useVault, type VaultHook, type VaultStage, type VaultState } from "./useVault";
export { useAccount, type AccountHook, type AccountStage, type AccountState } from "./useAccount";
export { useChat, type ChatHook, type ChatOptions, type StreamedReply } from "./useChat";
export { useMaskingSettings, type MaskingSettingsHook } from "./useMaskingSettings";
export { useFiles, type FilesHook } from "./useFiles";
export {
  draftChanged,
  useDocuments,
  type DocumentDraft,
  type DocumentsHook,
  type DocumentsOptions,
} from "./useDocuments";
export { useUpdater, UPDATE_CHECK_INTERVAL_MS, type UpdaterHook } from "./useUpdater";
export { useIdleLock, ACTIVITY_EVENTS, type IdleLockHook } from "./useIdleLock";
export { useLatestAnswer, type LatestAnswer } from "./useLatestAnswer";
