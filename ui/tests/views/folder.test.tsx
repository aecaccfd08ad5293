import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { VaultFileInfo } from "../../src/bridge/types";
import { fileRow } from "../../src/models/fileRow";
import { AppRoot } from "../../src/shell/AppRoot";
import {
  offersChatWithFiles,
  startChatWithFiles,
} from "../../src/views/folder/chatWithFiles";
import { FolderView, type FolderViewProps } from "../../src/views/folder/FolderView";
import { installBridge } from "../support/standInBridge";
import { settle } from "../support/settle";
import { OPEN_VAULT } from "../support/vaultStatus";

const file = (id: string, change: Partial<VaultFileInfo> = {}): VaultFileInfo => ({
  id,
  conversationId: null,
  name: `${id}.pdf`,
  kind: "PDF",
  status: "ready",
  extractedChars: 18240,
  sizeBytes: 2_202_010,
  method: "text",
  error: null,
  createdAt: "2025-08-14T10:00:00+00:00",
  ...change,
});

function renderFolder(rows: VaultFileInfo[], change: Partial<FolderViewProps> = {}) {
  const props: FolderViewProps = {
    files: rows.map(fileRow),
    onAdd: vi.fn(),
    onDelete: vi.fn(),
    onRetry: vi.fn(),
    ...change,
  };
  render(<FolderView {...props} />);
  return props;
}

const cells = (name: string) =>
  within(screen.getByText(name).closest("tr")!)
    .getAllByRole("cell")
    .map((cell) => cell.textContent);

describe("FolderView", () => {
  it("shows each file's kind, reading state, extracted characters and size", () => {
    renderFolder([
      file("kira", { method: "ocr" }),
      file("tutanak", { status: "processing", method: null, extractedChars: null, sizeBytes: 500 }),
      file("bilirkisi", { status: "failed", method: null, extractedChars: null, error: "PDF bozuk" }),
      file("ihtar", { kind: "METİN", sizeBytes: 1_048_575 }),
    ]);
    expect(screen.getAllByRole("columnheader").map((th) => th.textContent)).toEqual([
      "DOSYA", "TÜR", "DURUM", "ÇIKARILAN", "BOYUT", "",
    ]);
    expect(cells("kira.pdf")).toEqual(["kira.pdf", "PDF", "Yerel OCR", "18.240 kr", "2,1 MB", ""]);
    expect(cells("tutanak.pdf")).toEqual(["tutanak.pdf", "PDF", "İşleniyor…", "–", "1 KB", ""]);
    expect(cells("ihtar.pdf")).toEqual(["ihtar.pdf", "METİN", "Metin katmanı", "18.240 kr", "1024 KB", ""]);
    // A failed reading keeps the core's reason as the tooltip and offers a retry.
    expect(screen.getByText("Okunamadı").getAttribute("title")).toBe("PDF bozuk");
  });

  it("retries a failed file and deletes a file only once the dialog is confirmed", async () => {
    const user = userEvent.setup();
    const props = renderFolder([file("a"), file("b", { status: "failed", method: null })]);
    await user.click(screen.getByRole("button", { name: "Yeniden dene" }));
    expect(props.onRetry).toHaveBeenCalledWith("b");

    await user.click(screen.getByRole("button", { name: "a.pdf dosyasını sil" }));
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText("Belge silinsin mi?")).toBeTruthy();
    expect(dialog.textContent).toContain("“a.pdf” ve çıkarılan metni kasadan kalıcı olarak silinir.");
    await user.click(within(dialog).getByRole("button", { name: "Vazgeç" }));
    expect(props.onDelete).not.toHaveBeenCalled();
    expect(screen.queryByRole("dialog")).toBeNull();

    await user.click(screen.getByRole("button", { name: "a.pdf dosyasını sil" }));
    await user.click(screen.getByRole("button", { name: "Kalıcı olarak sil" }));
    expect(props.onDelete).toHaveBeenCalledExactlyOnceWith("a");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it.each([
    ["no files", false, "Kasada henüz belge yok"],
    ["the first read still running", true, "Belgeler okunuyor…"],
  ])("with %s says so instead of a table", (_, loading, text) => {
    renderFolder([], { loading });
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryByRole("table")).toBeNull();
  });

  it("offers the chat only when given, and adds files through its button", async () => {
    const user = userEvent.setup();
    const props = renderFolder([file("a")]);
    expect(screen.queryByRole("button", { name: "Bu dosyalarla sohbet et" })).toBeNull();
    await user.click(screen.getByRole("button", { name: "Dosya ekle" }));
    expect(props.onAdd).toHaveBeenCalledOnce();
  });
});

describe("chatting with the unattached files", () => {
  it.each([
    ["a ready unattached file", [file("a")], true],
    ["only failed and processing ones", [file("a", { status: "failed" }), file("b", { status: "processing" })], false],
    ["ready ones that belong to a conversation", [file("a", { conversationId: "c0" })], false],
  ])("is offered with %s: %s", (_, rows, offered) => {
    expect(offersChatWithFiles(rows.map(fileRow))).toBe(offered);
  });

  it.each([
    ["one file gives its name", [file("Kira")], "Kira.pdf"],
    [
      "several give their number",
      [file("a"), file("b"), file("c"), file("d", { conversationId: "c0" }), file("e", { status: "failed" })],
      "3 belge üzerine sohbet",
    ],
  ])("titles the conversation: %s", async (_, rows, title) => {
    const bridge = installBridge().answer("conversation_create", "c1");
    const deps = { attach: vi.fn(async () => undefined), select: vi.fn(), reloadList: vi.fn(async () => undefined) };
    expect(await startChatWithFiles(rows, deps)).toBe("c1");
    expect(bridge.callsOf("conversation_create")[0].args).toEqual({ title });
    const taken = rows.filter((row) => row.conversationId === null && row.status === "ready");
    expect(deps.attach).toHaveBeenCalledWith(taken.map((row) => row.id), "c1");
    expect(deps.select).toHaveBeenCalledWith("c1");
    expect(deps.reloadList).toHaveBeenCalled();
  });

  it("does nothing further when the conversation cannot be created", async () => {
    installBridge().refuse("conversation_create", "Kasa kilitli.");
    const deps = { attach: vi.fn(), select: vi.fn(), reloadList: vi.fn() };
    expect(await startChatWithFiles([file("a")], deps)).toBeNull();
    expect(deps.attach).not.toHaveBeenCalled();
    expect(deps.select).not.toHaveBeenCalled();
  });
});

describe("the folder view in the shell", () => {

  it("attaches the files to a new conversation, reads both lists again and moves to the chat", async () => {
    let rows = [file("Kira"), file("Tutanak", { status: "processing", method: null })];
    const bridge = installBridge()
      .answer("vault_status", OPEN_VAULT)
      .answer("account_status", { signedIn: false, profile: null })
      .answer("vault_prefs_get", { autoLockMinutes: 0 })
      .answer("conversation_list", [])
      .answer("files_list", () => rows)
      .answer("documents_list", [])
      .answer("masking_settings_get", { enabled: true, rules: {}, askBeforeSend: true })
      .answer("dictionary_list", [])
      .answer("plugin:app|version", "0.1.4")
      .answer("plugin:updater|check", null)
      .answer("conversation_create", "c1")
      .answer("file_attach", () => {
        rows = rows.map((row) => (row.id === "Kira" ? { ...row, conversationId: "c1" } : row));
        return null;
      })
      .answer("message_list", [])
      .answer("mapping_table", []);
    render(<AppRoot />);
    await settle();
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Klasör" }));
    expect(screen.getByText("Kira.pdf")).toBeTruthy();
    bridge.calls.length = 0;

    await user.click(screen.getByRole("button", { name: "Bu dosyalarla sohbet et" }));
    await settle();
    expect(bridge.callsOf("conversation_create")[0].args).toEqual({ title: "Kira.pdf" });
    expect(bridge.callsOf("file_attach").map((call) => call.args)).toEqual([
      { id: "Kira", conversationId: "c1" },
    ]);
    expect(bridge.names()).toEqual(
      expect.arrayContaining(["files_list", "conversation_list", "message_list"]),
    );
    expect(screen.getByRole("button", { name: "Sohbet" }).getAttribute("aria-current")).toBe("page");
  });
});
