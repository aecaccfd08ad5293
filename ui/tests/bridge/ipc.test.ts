import { describe, expect, it } from "vitest";
import { callCommand, errorKind, IpcError } from "../../src/bridge/ipc";
import * as core from "../../src/bridge/commands";
import { installBridge } from "../support/standInBridge";

describe("callCommand", () => {
  it("answers the core's JSON answer, null included", async () => {
    const bridge = installBridge().answer("vault_unlock_with_password", null);
    await expect(core.vaultUnlockWithPassword("gizli")).resolves.toBeNull();
    expect(bridge.calls).toEqual([
      { name: "vault_unlock_with_password", args: { password: "gizli" } },
    ]);
  });

  it.each([
    [
      "the shell's refusal, its text and kind",
      { message: "Kasa kilitli. Önce kasayı açın.", kind: "vaultLocked" },
      "Kasa kilitli. Önce kasayı açın.",
      "vaultLocked",
    ],
    ["a refusal without a kind, of kind other", { message: "bozuk" }, "bozuk", "other"],
    ["a text, as it is", "Kasa kilitli. Önce kasayı açın.", "Kasa kilitli. Önce kasayı açın.", "other"],
    ["an error object, its message", new Error("bozuk"), "bozuk", "other"],
    ["anything else, as text", 42, "42", "other"],
  ])("turns a rejection with %s into an IpcError", async (_, rejection, message, kind) => {
    const bridge = installBridge();
    bridge.invoke = () => Promise.reject(rejection);
    const failure = await callCommand("vault_status").catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(IpcError);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as IpcError).name).toBe("IpcError");
    expect((failure as IpcError).message).toBe(message);
    expect((failure as IpcError).kind).toBe(kind);
    expect(errorKind(failure)).toBe(kind);
  });

  it("names anything but a refused command of kind other", () => {
    expect(errorKind(new Error("chatUnavailable"))).toBe("other");
    expect(errorKind({ message: "x", kind: "cancelled" })).toBe("other");
  });

  it("fails with an IpcError when the page runs without the shell", async () => {
    await expect(callCommand("vault_status")).rejects.toBeInstanceOf(IpcError);
  });
});

describe("command wrappers", () => {
  // Every command of the core with the arguments exactly as sent; nullable keys are sent as null.
  const cases: [string, () => Promise<unknown>, Record<string, unknown>][] = [
    ["vault_status", () => core.vaultStatus(), {}],
    ["vault_create", () => core.vaultCreate("parola123"), { password: "parola123" }],
    ["vault_create", () => core.vaultCreate(""), { password: null }],
    ["vault_create", () => core.vaultCreate(null), { password: null }],
    ["vault_unlock", () => core.vaultUnlock(), {}],
    ["vault_unlock_with_password", () => core.vaultUnlockWithPassword(" p "), { password: " p " }],
    [
      "vault_unlock_with_recovery_phrase",
      () => core.vaultUnlockWithRecoveryPhrase("  abandon ability \n"),
      { phrase: "abandon ability" },
    ],
    ["vault_lock", () => core.vaultLock(), {}],
    ["vault_prefs_get", () => core.vaultPrefsGet(), {}],
    ["vault_set_auto_lock", () => core.vaultSetAutoLock(15), { minutes: 15 }],
    [
      "vault_set_password",
      () => core.vaultSetPassword(null, "yeniparola"),
      { current: null, newPassword: "yeniparola" },
    ],
    ["vault_remove_password", () => core.vaultRemovePassword("eski"), { current: "eski" }],
    ["vault_backup", () => core.vaultBackup(), {}],
    ["vault_restore", () => core.vaultRestore(), {}],
    ["vault_destroy", () => core.vaultDestroy(" KASAYI SİL "), { confirmation: "KASAYI SİL" }],
    ["vault_reveal", () => core.vaultReveal(), {}],
    ["vault_discard_restored", () => core.vaultDiscardRestored(), {}],
    ["conversation_list", () => core.conversationList(), {}],
    ["conversation_create", () => core.conversationCreate("Dava"), { title: "Dava" }],
    [
      "conversation_rename",
      () => core.conversationRename("c1", "Yeni ad"),
      { conversationId: "c1", title: "Yeni ad" },
    ],
    ["conversation_delete", () => core.conversationDelete("c1"), { conversationId: "c1" }],
    ["message_list", () => core.messageList("c1"), { conversationId: "c1" }],
    [
      "message_append",
      () => core.messageAppend("c1", "user", "metin", null),
      { conversationId: "c1", role: "user", content: "metin", sentContent: null },
    ],
    ["masking_settings_get", () => core.maskingSettingsGet(), {}],
    [
      "masking_settings_set",
      () => core.maskingSettingsSet({ enabled: false, rules: { adres: true }, askBeforeSend: true }),
      { settings: { enabled: false, rules: { adres: true }, askBeforeSend: true } },
    ],
    ["dictionary_list", () => core.dictionaryList(), {}],
    [
      "dictionary_add",
      () => core.dictionaryAdd("Ayşe Yılmaz", "kisi"),
      { value: "Ayşe Yılmaz", kind: "kisi" },
    ],
    ["dictionary_remove", () => core.dictionaryRemove("Ayşe"), { value: "Ayşe" }],
    [
      "masking_preview",
      () => core.maskingPreview({ conversationId: null, text: "t" }),
      { request: { conversationId: null, text: "t" } },
    ],
    [
      "masking_commit",
      () => core.maskingCommit({ conversationId: "c1", text: "t" }),
      { request: { conversationId: "c1", text: "t" } },
    ],
    [
      "masking_unmask",
      () => core.maskingUnmask("c1", "[KİŞİ_1]"),
      { conversationId: "c1", text: "[KİŞİ_1]" },
    ],
    ["mapping_table", () => core.mappingTable("c1"), { conversationId: "c1" }],
    ["files_add", () => core.filesAdd(null), { conversationId: null }],
    ["files_list", () => core.filesList(), { conversationId: null }],
    ["file_attach", () => core.fileAttach("f1", "c1"), { id: "f1", conversationId: "c1" }],
    ["file_delete", () => core.fileDelete("f1"), { id: "f1" }],
    ["file_retry", () => core.fileRetry("f1"), { id: "f1" }],
    ["file_text", () => core.fileText("f1"), { id: "f1" }],
    ["documents_list", () => core.documentsList(), { conversationId: null }],
    ["document_get", () => core.documentGet("d1"), { id: "d1" }],
    [
      "document_update",
      () => core.documentUpdate("d1", "Dilekçe", "metin"),
      { id: "d1", title: "Dilekçe", content: "metin" },
    ],
    ["document_delete", () => core.documentDelete("d1"), { id: "d1" }],
    ["document_export", () => core.documentExport("d1", "udf"), { id: "d1", format: "udf" }],
    ["account_status", () => core.accountStatus(), {}],
    ["account_login_begin", () => core.accountLoginBegin(), {}],
    ["account_login_wait", () => core.accountLoginWait(), {}],
    ["account_login_cancel", () => core.accountLoginCancel(), {}],
    ["account_open_login_page", () => core.accountOpenLoginPage("http://x/"), { url: "http://x/" }],
    ["account_logout", () => core.accountLogout(), {}],
    ["open_web", () => core.openWeb("/fiyatlar"), { path: "/fiyatlar" }],
    ["chat_status", () => core.chatStatus(), {}],
    ["chat_reply", () => core.chatReply("c1"), { conversationId: "c1" }],
    ["chat_cancel", () => core.chatCancel(), {}],
    ["cloud_summary", () => core.cloudSummary("c1"), { conversationId: "c1" }],
    ["cloud_send", () => core.cloudSend("c1"), { conversationId: "c1" }],
    [
      "decisions_search",
      () => core.decisionsSearch("kira", null, 2024),
      { query: "kira", fromYear: null, toYear: 2024 },
    ],
    ["decision_detail", () => core.decisionDetail("abc"), { id: "abc" }],
    [
      "calendar_events",
      () => core.calendarEvents("2025-08-01T00:00:00.000Z", "2025-09-01T00:00:00.000Z"),
      { start: "2025-08-01T00:00:00.000Z", end: "2025-09-01T00:00:00.000Z" },
    ],
    [
      "calendar_save",
      () => core.calendarSave(null, { title: "Duruşma" }),
      { id: null, event: { title: "Duruşma" } },
    ],
    ["calendar_delete", () => core.calendarDelete(7), { id: 7 }],
  ];

  it.each(cases)("%s sends its keys", async (name, call, args) => {
    const bridge = installBridge().answer(name, null);
    await call();
    expect(bridge.calls).toEqual([{ name, args }]);
  });

  it("cover all 58 commands of the core", () => {
    expect(new Set(cases.map(([name]) => name)).size).toBe(58);
  });
});
