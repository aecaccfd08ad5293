import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useFiles } from "../../src/hooks/useFiles";
import { fileRow } from "../../src/models/fileRow";
import { useDocuments, type DocumentsOptions } from "../../src/hooks/useDocuments";
import type { VaultFileInfo } from "../../src/bridge/types";
import { installBridge } from "../support/standInBridge";
import { answer, settle } from "../support/settle";

const file = (change: Partial<VaultFileInfo>): VaultFileInfo => ({
  id: "f1",
  conversationId: null,
  name: "dilekce.pdf",
  kind: "PDF",
  status: "ready",
  extractedChars: 12508,
  sizeBytes: 1_572_864,
  method: "text",
  error: null,
  createdAt: "2025-08-14T10:00:00+00:00",
  ...change,
});

describe("fileRow", () => {
  it.each([
    [{ status: "processing", extractedChars: null, method: null } as const, "queued", "İşleniyor…", "–"],
    [{ status: "failed", extractedChars: null, method: null, error: "okunamadı" } as const, "failed", "Okunamadı", "–"],
    [{ method: "ocr" } as const, "ocr", "Yerel OCR", "12.508 kr"],
    [{ method: "text" } as const, "text-layer", "Metin katmanı", "12.508 kr"],
  ])("%j is %s", (change, status, label, extracted) => {
    const row = fileRow(file(change));
    expect(row).toMatchObject({ status, statusLabel: label, extracted, size: "1,5 MB" });
    expect("error" in row).toBe((change as Partial<VaultFileInfo>).status === "failed");
  });
});

describe("useFiles", () => {
  it("reads every file again after each ended extraction while the vault is open", async () => {
    const bridge = installBridge();
    const { result, rerender } = renderHook((props: { enabled: boolean }) => useFiles(props), {
      initialProps: { enabled: true },
    });
    await answer(bridge, "files_list", [file({ status: "processing", method: null })]);
    expect(bridge.callsOf("files_list")[0].args).toEqual({ conversationId: null });
    expect(result.current.files[0].status).toBe("queued");

    act(() => bridge.emit("files-changed", "f1"));
    await answer(bridge, "files_list", [file({})]);
    expect(result.current.files[0].status).toBe("text-layer");

    rerender({ enabled: false });
    expect(bridge.listenerCount("files-changed")).toBe(0);
    expect(result.current.rows).toHaveLength(1);
  });

  it("clears the error when an action starts, keeps its failure, and reloads either way", async () => {
    const bridge = installBridge().answer("files_list", [file({})]);
    const { result } = renderHook(() => useFiles({ enabled: true }));
    await settle();
    bridge.refuse("file_retry", "dosyanın özgün hâli kasada yok");
    await act(() => result.current.retry("f1"));
    expect(result.current.error).toBe("dosyanın özgün hâli kasada yok");
    expect(bridge.names().slice(-2)).toEqual(["file_retry", "files_list"]);
    // A successful reload leaves the error; the next action clears it.
    bridge.answer("file_delete", null);
    await act(() => result.current.remove("f1"));
    expect(result.current.error).toBeNull();
  });

  it("attaches every file at once", async () => {
    const bridge = installBridge().answer("files_list", []);
    const { result } = renderHook(() => useFiles({ enabled: true }));
    await settle();
    act(() => void result.current.attach(["f1", "f2"], "c1"));
    await settle();
    const attaching = bridge.pendingNames();
    expect(attaching).toEqual(["file_attach", "file_attach"]);
    await answer(bridge, "file_attach", null);
    await answer(bridge, "file_attach", null);
    expect(bridge.callsOf("file_attach").map((c) => c.args)).toEqual([
      { id: "f1", conversationId: "c1" },
      { id: "f2", conversationId: "c1" },
    ]);
  });
});

describe("useDocuments", () => {
  const record = { id: "d1", conversationId: "c1", title: "Dilekçe", content: "metin", updatedAt: "x" };

  async function withOpenDocument() {
    const bridge = installBridge().answer("documents_list", []).answer("document_get", record);
    const hook = renderHook((props: DocumentsOptions) => useDocuments(props), {
      initialProps: { enabled: true, reloadKey: 0 },
    });
    await settle();
    await act(() => hook.result.current.select("d1"));
    bridge.calls.length = 0;
    return { bridge, ...hook };
  }

  it("reads the list again when the reload key changes", async () => {
    const { bridge, rerender } = await withOpenDocument();
    rerender({ enabled: true, reloadKey: 2 });
    await settle();
    expect(bridge.names()).toEqual(["documents_list"]);
    expect(bridge.calls[0].args).toEqual({ conversationId: null });
  });

  it.each([
    ["a saved file leaves a notice", "/ev/Dilekçe.udf", "Kaydedildi: /ev/Dilekçe.udf"],
    ["a cancelled dialog leaves none", null, null],
  ])("export: %s", async (_, path, notice) => {
    const { bridge, result } = await withOpenDocument();
    bridge.answer("document_export", path);
    await act(() => result.current.exportAs("udf"));
    expect(bridge.calls[0]).toEqual({ name: "document_export", args: { id: "d1", format: "udf" } });
    expect(result.current.notice).toBe(notice);
  });

  it("saves the open document, re-reads it and the list; a refusal is answered and kept without reload", async () => {
    const { bridge, result } = await withOpenDocument();
    bridge.refuse("document_update", "belge adı boş olamaz");
    let answered: string | null = null;
    await act(async () => {
      answered = await result.current.save("d1", " ", "metin");
    });
    expect(answered).toBe("belge adı boş olamaz");
    expect(result.current.error).toBe("belge adı boş olamaz");
    expect(bridge.names()).toEqual(["document_update"]);

    bridge.answer("document_update", null).answer("document_get", { ...record, title: "Yeni" });
    await act(async () => {
      answered = await result.current.save("d1", "Yeni", "metin");
    });
    expect(answered).toBeNull();
    expect(result.current).toMatchObject({ error: null, open: { title: "Yeni" } });
    expect(bridge.names().slice(-3)).toEqual(["document_update", "document_get", "documents_list"]);
  });

  it("saves into the document the edits were taken from, even when another one is open by then", async () => {
    const { bridge, result } = await withOpenDocument();
    bridge.hold("document_get");
    act(() => void result.current.save("d1", "Dilekçe", "yeni metin"));
    // Another document is opened while the save is on its way.
    act(() => void result.current.select("d2"));
    await settle();
    await answer(bridge, "document_get", { ...record, id: "d2", title: "İhtarname" });
    await answer(bridge, "document_update", null);
    await answer(bridge, "document_get", { ...record, content: "yeni metin" });
    expect(bridge.callsOf("document_update")[0].args).toEqual({
      id: "d1",
      title: "Dilekçe",
      content: "yeni metin",
    });
    // The stored form of the saved one does not push the newly opened one aside.
    expect(result.current.open).toMatchObject({ id: "d2", title: "İhtarname" });
  });

  it("closes the open document when it is removed", async () => {
    const { bridge, result } = await withOpenDocument();
    bridge.answer("document_delete", null);
    await act(() => result.current.remove("d1"));
    expect(result.current.open).toBeNull();
    expect(bridge.names()).toEqual(["document_delete", "documents_list"]);
  });
});
