import { useEffect, useState } from "react";
import * as core from "../bridge/commands";
import { appVersion } from "../bridge/shell";
import {
  type AccountHook,
  type UpdaterHook,
  type VaultHook,
  useAccount,
  useChat,
  useDocuments,
  useFiles,
  useIdleLock,
  useLatestAnswer,
  useMaskingSettings,
  useUpdater,
  useVault,
} from "../hooks";
import { accountView, OFFLINE_ACCOUNT } from "../models/accountView";
import { BrowserWaitScreen } from "../screens/BrowserWaitScreen";
import { SignInScreen } from "../screens/SignInScreen";
import { UnlockScreen } from "../screens/UnlockScreen";
import { VaultSetupScreen } from "../screens/VaultSetupScreen";
import { CalendarView } from "../views/CalendarView";
import { ChatDialogs, ChatScreen } from "../views/chat/ChatScreen";
import { useChatScreen } from "../views/chat/useChatScreen";
import { DecisionsView } from "../views/DecisionsView";
import { DocumentsView } from "../views/document/DocumentsView";
import { offersChatWithFiles, startChatWithFiles } from "../views/folder/chatWithFiles";
import { FolderView } from "../views/folder/FolderView";
import { CenteredStage } from "../widgets/CenteredStage";
import { UnsavedEditsDialog } from "../views/document/UnsavedEditsDialog";
import { MainShell } from "./MainShell";
import type { ViewKey } from "./NavigationRail";
import { useUnsavedEdits } from "./useUnsavedEdits";

/** The top of the page: what outlives a vault, and the session of the vault of the moment. */
export function AppRoot() {
  const vault = useVault();
  const updater = useUpdater();
  const version = useVersion();
  const account = useAccount();
  const chatAvailable = useChatAvailable(account.stage === "signed-in");
  const [skipped, setSkipped] = useState(false);
  // A new session for each vault: one destroyed, or a restored copy put aside, takes its
  // conversations, open document, notices and choices with it.
  return (
    <VaultSession
      key={vault.generation}
      vault={vault}
      updater={updater}
      version={version}
      account={account}
      chatAvailable={chatAvailable}
      skipped={skipped}
      onSkip={() => setSkipped(true)}
    />
  );
}

interface VaultSessionProps {
  vault: VaultHook;
  updater: UpdaterHook;
  version: string | null;
  account: AccountHook;
  chatAvailable: boolean;
  skipped: boolean;
  onSkip(): void;
}

/**
 * The data hooks of one vault, and which screen fills the window. It stays through a lock, so
 * what it holds is there again after the unlock.
 */
function VaultSession(props: VaultSessionProps) {
  const { vault, updater, version, account, chatAvailable, skipped } = props;
  const ready = vault.stage === "ready";
  const chat = useChat({
    enabled: ready,
    canReply: account.stage === "signed-in" && chatAvailable,
  });
  const files = useFiles({ enabled: ready });
  // A stored reply may carry documents: the list is read again when the message count moves.
  const documents = useDocuments({ enabled: ready, reloadKey: chat.messages.length });
  const edits = useUnsavedEdits(documents);
  // The idle lock asks no one: an edit in progress is saved into its own document first.
  const idle = useIdleLock({ stage: vault.stage, lock: () => edits.saveThenLock(vault.lock) });
  const masking = useMaskingSettings({ enabled: ready });
  // The documents list names each document's conversation: read again when one is renamed or
  // deleted.
  const chatScreen = useChatScreen({
    ready,
    signedIn: account.stage === "signed-in",
    chat: {
      ...chat,
      rename: async (id, title) => {
        await chat.rename(id, title);
        await documents.reload();
      },
      remove: async (id) => {
        await chat.remove(id);
        await documents.reload();
      },
    },
    masking,
    files,
    documents,
  });
  // Where the pane holding the edit in progress is shown.
  const { draft, open } = documents;
  const draftShown = draft !== null && open?.id === draft.id;
  const draftShownIn = (view: ViewKey) =>
    draftShown && (view === "belge" || (view === "sohbet" && chatScreen.docPane));
  // Opening another document in the pane asks first about the edit it holds.
  const openDocument = (id: string, then: () => void) =>
    edits.guard("leave", draftShown && id !== draft?.id, then);
  const screen = {
    ...chatScreen,
    onOpenDoc: (id: string) => openDocument(id, () => chatScreen.onOpenDoc(id)),
  };

  if (account.stage === "waiting") {
    return (
      <BrowserWaitScreen
        loginUrl={account.loginUrl}
        error={account.error}
        onCancel={() => void account.cancel()}
        onReopen={() => void account.reopenBrowser()}
      />
    );
  }
  if (vault.stage === "setup" && account.stage === "loading") {
    return <StatusLine text="Hesap durumu okunuyor…" />;
  }
  if (vault.stage === "setup" && account.stage === "signed-out" && !skipped) {
    return (
      <SignInScreen
        error={account.error}
        onStart={() => void account.signIn()}
        onSkip={props.onSkip}
      />
    );
  }
  if (vault.stage === "loading") return <StatusLine text="Kasa durumu okunuyor…" />;
  if (vault.stage === "error") {
    return (
      <CenteredStage>
        <p className="vault-error">{vault.error || "Kasa durumu okunamadı."}</p>
      </CenteredStage>
    );
  }
  if (vault.stage === "setup") {
    return (
      <VaultSetupScreen
        path={vault.status?.path || null}
        busy={vault.busy}
        error={vault.error}
        recoveryPhrase={vault.recoveryPhrase}
        onCreate={vault.create}
        onRestore={vault.restore}
        onFinish={() => void vault.finishSetup()}
      />
    );
  }
  if (vault.stage === "unlock") {
    return (
      <UnlockScreen
        mode={vault.status?.mode ?? null}
        keychainError={vault.keychainError}
        busy={vault.busy}
        error={vault.error}
        onKeychain={vault.unlockWithKeychain}
        onPassword={vault.unlockWithPassword}
        onPhrase={vault.unlockWithRecoveryPhrase}
        onDiscard={vault.status?.unopenedCopy ? vault.discardRestored : undefined}
      />
    );
  }

  const shownAccount =
    account.stage !== "signed-in"
      ? null
      : account.profile
        ? accountView(account.profile)
        : OFFLINE_ACCOUNT;
  const signedIn = account.stage === "signed-in";
  const signIn = () => void account.signIn();
  return (
    <MainShell
      views={(showView) => ({
        sohbet: <ChatScreen screen={screen} />,
        klasor: (
          <FolderView
            files={files.files}
            loading={!files.loaded}
            onAdd={() => void files.add(null)}
            onChatWith={
              offersChatWithFiles(files.files)
                ? () =>
                    void startChatWithFiles(files.rows, {
                      attach: files.attach,
                      select: chat.select,
                      reloadList: chat.reloadList,
                    }).then((id) => id && showView("sohbet"))
                : undefined
            }
            onDelete={(id) => void files.remove(id)}
            onRetry={(id) => void files.retry(id)}
          />
        ),
        belge: (
          <DocumentsView
            list={documents.list}
            open={documents.open}
            notice={documents.notice}
            draft={documents.draft}
            onDraft={documents.edit}
            loading={!documents.loaded}
            onSelect={(id) => openDocument(id, () => void documents.select(id))}
            onDelete={(id) => void documents.remove(id)}
            onExport={(format) => void documents.exportAs(format)}
            onSave={documents.save}
          />
        ),
        karar: <DecisionsView signedIn={signedIn} onSignIn={signIn} />,
        takvim: <CalendarView signedIn={signedIn} onSignIn={signIn} />,
      })}
      update={
        updater.version
          ? {
              version: updater.version,
              installing: updater.installing,
              progress: updater.progress,
              error: updater.error,
              installs: updater.installs,
              keptAt: updater.keptAt,
              onInstall: () => void updater.install(),
            }
          : null
      }
      errorText={
        vault.lockError ??
        chat.error ??
        masking.error ??
        account.error ??
        files.error ??
        documents.error ??
        null
      }
      notice={edits.notice ? { text: edits.notice, onDismiss: edits.dismissNotice } : null}
      onLeaveView={(from, to, go) =>
        edits.guard("leave", draftShownIn(from) && !draftShownIn(to), go)
      }
      account={shownAccount}
      quotas={account.profile?.quotas ?? []}
      restoredToKeychain={vault.status?.restoredToKeychain ?? false}
      dialogs={
        <>
          <ChatDialogs screen={screen} />
          <UnsavedEditsDialog
            open={edits.question !== null}
            title={edits.question?.title ?? ""}
            reason={edits.question?.reason ?? "leave"}
            busy={edits.question?.busy ?? false}
            failure={edits.question?.failure ?? null}
            onSave={edits.save}
            onDiscard={edits.discard}
            onStay={edits.stay}
          />
        </>
      }
      onLock={() => edits.guard("lock", true, () => void vault.lock())}
      onSignIn={signIn}
      onSignOut={() => void account.signOut()}
      settings={{
        masking,
        version,
        checkNow: updater.checkNow,
        vault: {
          mode: vault.status?.mode ?? null,
          keyInKeychain: vault.status?.keyInKeychain ?? false,
          path: vault.status?.path ?? null,
          autoLockMinutes: idle.autoLockMinutes,
          busy: vault.busy || idle.busy,
          error: idle.error ?? vault.error,
          notice: idle.notice,
          clearNotices: () => {
            vault.clearError();
            idle.clearNotices();
          },
          setPassword: vault.setPassword,
          removePassword: vault.removePassword,
          setAutoLock: idle.setAutoLock,
          backup: idle.backup,
        },
        onReveal: () => void core.vaultReveal().catch(() => undefined),
        onDestroy: vault.destroy,
        account: shownAccount,
        quotas: account.profile?.quotas ?? [],
        openWeb: (path) => void core.openWeb(path).catch(() => undefined),
        signOut: account.signOut,
      }}
    />
  );
}

function StatusLine({ text }: { text: string }) {
  return (
    <CenteredStage>
      <p className="status-line">{text}</p>
    </CenteredStage>
  );
}

/** The application's version, read once; a failure leaves none. */
function useVersion(): string | null {
  const [version, setVersion] = useState<string | null>(null);
  const answer = useLatestAnswer();
  useEffect(() => {
    void answer.run(appVersion, setVersion);
  }, [answer]);
  return version;
}

/**
 * Whether the cloud chat answers, asked each time the account becomes signed in. A failure, or
 * an answer after the account left "signed-in", is dropped; signing out keeps the last answer.
 */
function useChatAvailable(signedIn: boolean): boolean {
  const [available, setAvailable] = useState(false);
  const answer = useLatestAnswer();
  useEffect(() => {
    if (!signedIn) return;
    void answer.run(core.chatStatus, (status) => setAvailable(status === true));
    return answer.drop;
  }, [signedIn, answer]);
  return available;
}
