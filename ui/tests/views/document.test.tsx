import { render, screen, within } from "@testing-library/react";
import { useState } from "react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { DocumentRecord, DocumentSummary, Id } from "../../src/bridge/types";
import { draftAfterSave, type DocumentDraft } from "../../src/hooks/useDocuments";
import { DocumentPane, type DocumentPaneProps } from "../../src/views/document/DocumentPane";
import { DocumentsView, type DocumentsViewProps } from "../../src/views/document/DocumentsView";

const PETITION: DocumentRecord = {
  id: "d1",
  conversationId: "c1",
  title: "Kira tespit dilekçesi",
  content: "SAYIN HAKİMLİĞİ'NE\n\nDavacı: Ayşe Yılmaz",
  updatedAt: new Date(2025, 7, 14, 14, 2).toISOString(),
};
const NOTICE: DocumentRecord = { ...PETITION, id: "d2", title: "İhtarname", content: "Muhatap: Ali Kaya" };

/** A save whose answer the test gives. */
function deferredSave() {
  let settle: (refusal: string | null) => void = () => undefined;
  const onSave = vi.fn(
    () =>
      new Promise<string | null>((resolve) => {
        settle = resolve;
      }),
  );
  return { onSave, answer: (refusal: string | null) => settle(refusal) };
}

type PaneProps = Omit<DocumentPaneProps, "draft" | "onDraft">;

/** The pane with its draft held above it, as the documents hook holds it. */
function HeldPane(props: PaneProps) {
  const [draft, setDraft] = useState<DocumentDraft | null>(null);
  const onSave = async (id: Id, title: string, content: string) => {
    const refused = await props.onSave(id, title, content);
    if (refused === null) setDraft(draftAfterSave(id, title, content));
    return refused;
  };
  return <DocumentPane {...props} draft={draft} onDraft={setDraft} onSave={onSave} />;
}

function renderPane(change: Partial<PaneProps> = {}) {
  const props: PaneProps = {
    document: PETITION,
    notice: null,
    onExport: vi.fn(),
    onSave: vi.fn(async () => null),
    onClose: vi.fn(),
    ...change,
  };
  const view = render(<HeldPane {...props} />);
  return { props, ...view };
}

const button = (name: string) => screen.queryByRole("button", { name });

describe("DocumentPane", () => {
  it("reads the document as plain text and exports it in either format", async () => {
    const user = userEvent.setup();
    const { props } = renderPane({ notice: "Kaydedildi: /ev/belgeler/Kira tespit dilekçesi.udf" });
    expect(screen.getByText("YEREL · KAYDEDİLDİ 14:02")).toBeTruthy();
    expect(screen.getByText(/SAYIN HAKİMLİĞİ'NE/).textContent).toBe(PETITION.content);
    expect(screen.getByText("Kaydedildi: /ev/belgeler/Kira tespit dilekçesi.udf")).toBeTruthy();
    await user.click(button("Word")!);
    await user.click(button("UDF")!);
    expect(props.onExport).toHaveBeenNthCalledWith(1, "docx");
    expect(props.onExport).toHaveBeenNthCalledWith(2, "udf");
    await user.click(button("Belgeyi kapat")!);
    expect(props.onClose).toHaveBeenCalledOnce();
  });

  it("offers neither export nor close while editing, and drops the edits on Vazgeç", async () => {
    const user = userEvent.setup();
    const { props } = renderPane();
    await user.click(button("Düzenle")!);
    for (const name of ["Word", "UDF", "Belgeyi kapat", "Düzenle"]) expect(button(name)).toBeNull();
    await user.type(screen.getByRole("textbox", { name: "Belge metni" }), " ekle");
    await user.click(button("Vazgeç")!);
    expect(props.onSave).not.toHaveBeenCalled();
    expect(screen.getByText(/SAYIN HAKİMLİĞİ'NE/).textContent).toBe(PETITION.content);
  });

  it("stays in editing until the core answers, and keeps the edits with the core's refusal", async () => {
    const user = userEvent.setup();
    const save = deferredSave();
    renderPane({ onSave: save.onSave });
    await user.click(button("Düzenle")!);
    await user.clear(screen.getByRole("textbox", { name: "Belge adı" }));
    await user.type(screen.getByRole("textbox", { name: "Belge metni" }), "\nTanık: Can Demir");
    await user.click(button("Kaydet")!);
    expect(save.onSave).toHaveBeenCalledWith("d1", "", `${PETITION.content}\nTanık: Can Demir`);
    // Still editing while the answer is on its way; a second press sends nothing.
    expect(button("Kaydediliyor…")?.hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("textbox", { name: "Belge metni" })).toBeTruthy();

    await actAnswer(() => save.answer("belge adı boş olamaz"));
    expect(screen.getByRole("alert").textContent).toBe("belge adı boş olamaz");
    expect((screen.getByRole("textbox", { name: "Belge metni" }) as HTMLTextAreaElement).value).toBe(
      `${PETITION.content}\nTanık: Can Demir`,
    );
    await user.type(screen.getByRole("textbox", { name: "Belge adı" }), "Kira dilekçesi");
    await user.click(button("Kaydet")!);
    expect(screen.queryByRole("alert")).toBeNull();
    await actAnswer(() => save.answer(null));
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(button("Düzenle")).toBeTruthy();
  });

  it("never carries the edits of one document into another opened in its place", async () => {
    const user = userEvent.setup();
    const save = deferredSave();
    const { props, rerender } = renderPane({ onSave: save.onSave });
    await user.click(button("Düzenle")!);
    await user.type(screen.getByRole("textbox", { name: "Belge metni" }), " DEĞİŞTİ");
    await user.click(button("Kaydet")!);
    rerender(<HeldPane {...props} document={NOTICE} />);
    // The save under way is for the first document; the second one shows as stored.
    expect(save.onSave).toHaveBeenCalledWith("d1", PETITION.title, `${PETITION.content} DEĞİŞTİ`);
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(screen.getByText("Muhatap: Ali Kaya")).toBeTruthy();
    await actAnswer(() => save.answer(null));
    expect(screen.getByText("İhtarname")).toBeTruthy();
  });
});

async function actAnswer(run: () => void) {
  const { act } = await import("@testing-library/react");
  await act(async () => {
    run();
    await Promise.resolve();
  });
}

const summary = (id: string, change: Partial<DocumentSummary> = {}): DocumentSummary => ({
  id,
  conversationId: "c1",
  messageId: "m1",
  title: `Belge ${id}`,
  conversationTitle: "Kira davası",
  chars: 1200,
  createdAt: "2025-08-14T10:00:00+00:00",
  updatedAt: "not a time",
  ...change,
});

function renderDocuments(change: Partial<DocumentsViewProps> = {}) {
  const props: DocumentsViewProps = {
    list: [],
    open: null,
    notice: null,
    draft: null,
    onDraft: vi.fn(),
    onSelect: vi.fn(),
    onDelete: vi.fn(),
    onExport: vi.fn(),
    onSave: vi.fn(async () => null),
    ...change,
  };
  render(<DocumentsView {...props} />);
  return props;
}

describe("DocumentsView", () => {
  it.each([
    ["no documents", false, "Henüz belge yok. Sohbette yapay zekâdan bir dilekçe istediğinizde burada görünür."],
    ["the first read still running", true, "Belgeler okunuyor…"],
  ])("with %s says so, and asks to pick one", (_, loading, text) => {
    renderDocuments({ loading });
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.getByText("Soldan bir belge seçin.")).toBeTruthy();
  });

  it("lists each document under its conversation, marks the open one, selects and deletes", async () => {
    const user = userEvent.setup();
    const props = renderDocuments({
      list: [summary("d1", { title: PETITION.title }), summary("d2", { conversationTitle: null })],
      open: PETITION,
    });
    const entries = screen.getAllByRole("listitem");
    expect(entries[0].textContent).toContain("Kira davası · ");
    expect(entries[1].textContent).toContain("Sohbet silinmiş · ");
    expect(entries.map((entry) => entry.querySelector("[aria-current]") !== null)).toEqual([true, false]);
    // The open document fills the rest, without a close button.
    expect(screen.getByRole("region", { name: "Açık belge" })).toBeTruthy();
    expect(button("Belgeyi kapat")).toBeNull();

    await user.click(within(entries[1]).getByText("Belge d2"));
    expect(props.onSelect).toHaveBeenCalledWith("d2");
    await user.click(button("Belge d2 belgesini sil")!);
    expect(screen.getByRole("dialog").textContent).toContain(
      "“Belge d2” kasadan kalıcı olarak silinir. Dışa aktardığınız kopyalar etkilenmez.",
    );
    await user.click(button("Kalıcı olarak sil")!);
    expect(props.onDelete).toHaveBeenCalledExactlyOnceWith("d2");
  });
});
