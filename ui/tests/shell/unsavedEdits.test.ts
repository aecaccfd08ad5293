import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { DocumentRecord } from "../../src/bridge/types";
import { useDocuments, type DocumentDraft } from "../../src/hooks/useDocuments";
import { useUnsavedEdits } from "../../src/shell/useUnsavedEdits";
import { installBridge } from "../support/standInBridge";
import { settle } from "../support/settle";

const stored: Record<string, DocumentRecord> = {
  d1: { id: "d1", conversationId: "c1", title: "Kira dilekçesi", content: "Davacı: Ayşe", updatedAt: "x" },
  d2: { id: "d2", conversationId: "c1", title: "İhtarname", content: "Muhatap: Ali", updatedAt: "x" },
};

const editOf = (id: string, content: string): DocumentDraft => ({
  id,
  title: stored[id].title,
  content,
  from: { title: stored[id].title, content: stored[id].content },
});

/** The documents hook and the question above it, over a core that answers every read. */
async function withDocuments() {
  const bridge = installBridge()
    .answer("documents_list", [])
    .answer("document_get", (args: Record<string, unknown>) => stored[args.id as string]);
  const hook = renderHook(() => {
    const documents = useDocuments({ enabled: true, reloadKey: 0 });
    return { documents, edits: useUnsavedEdits(documents) };
  });
  await settle();
  await act(() => hook.result.current.documents.select("d1"));
  return { bridge, hook };
}

describe("unsaved document edits", () => {
  it.each([
    [
      "saved",
      null,
      "Kasa kilitlenmeden önce “Kira dilekçesi” belgesindeki değişiklikler kaydedildi.",
      false,
    ],
    [
      "refused",
      "belge adı boş olamaz",
      "Kasa kilitlenmeden önce “Kira dilekçesi” belgesindeki değişiklikler kaydedilemedi: belge adı boş olamaz. Değişiklikler silinmedi; belgeyi açıp yeniden kaydedin.",
      true,
    ],
  ])("at the idle lock go into their own document, not the one open now (%s)", async (_, refusal, notice, kept) => {
    const { bridge, hook } = await withDocuments();
    act(() => hook.result.current.documents.edit(editOf("d1", "Davacı: Ayşe\nTanık: Can")));
    // Another document opened meanwhile (the pane beside the chat shows it).
    await act(() => hook.result.current.documents.select("d2"));
    const order: string[] = [];
    bridge.answer("document_update", () => {
      order.push("save");
      if (refusal) throw { message: refusal, kind: "other" };
      return null;
    });
    const lock = vi.fn(async () => {
      order.push("lock");
    });
    await act(() => hook.result.current.edits.saveThenLock(lock));
    expect(bridge.callsOf("document_update").map((call) => call.args)).toEqual([
      { id: "d1", title: "Kira dilekçesi", content: "Davacı: Ayşe\nTanık: Can" },
    ]);
    expect(order).toEqual(["save", "lock"]);
    expect(hook.result.current.edits.notice).toBe(notice);
    expect(hook.result.current.documents.draft !== null).toBe(kept);
    expect(hook.result.current.documents.open?.id).toBe("d2");
  });

  it("ask before they would go: unchanged edits go at once, discard drops, stay keeps, save stores first", async () => {
    const { bridge, hook } = await withDocuments();
    bridge.answer("document_update", null);
    const go = vi.fn();
    const guard = (leaves = true) => act(() => hook.result.current.edits.guard("leave", leaves, go));

    act(() => hook.result.current.documents.edit(editOf("d1", stored.d1.content)));
    guard();
    expect(go).toHaveBeenCalledTimes(1);
    expect(hook.result.current.documents.draft).toBeNull();

    act(() => hook.result.current.documents.edit(editOf("d1", "Davacı: Ayşe Kaya")));
    guard(false); // the edit stays in sight: nothing to ask
    expect(go).toHaveBeenCalledTimes(2);
    guard();
    expect(hook.result.current.edits.question).toMatchObject({ title: "Kira dilekçesi", reason: "leave" });
    act(() => hook.result.current.edits.stay());
    expect(hook.result.current.edits.question).toBeNull();
    expect(go).toHaveBeenCalledTimes(2);
    expect(hook.result.current.documents.draft?.content).toBe("Davacı: Ayşe Kaya");

    guard();
    act(() => hook.result.current.edits.discard());
    expect(go).toHaveBeenCalledTimes(3);
    expect(hook.result.current.documents.draft).toBeNull();

    act(() => hook.result.current.documents.edit(editOf("d1", "Davacı: Ayşe Demir")));
    guard();
    act(() => hook.result.current.edits.save());
    await settle();
    expect(bridge.callsOf("document_update").map((call) => call.args)).toEqual([
      { id: "d1", title: "Kira dilekçesi", content: "Davacı: Ayşe Demir" },
    ]);
    expect(go).toHaveBeenCalledTimes(4);
    expect(hook.result.current.edits.question).toBeNull();
    expect(hook.result.current.documents.draft).toBeNull();
  });
});
