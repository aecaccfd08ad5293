import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it } from "vitest";
import type {
  CloudSummary,
  ConversationSummary,
  DocumentSummary,
  Locality,
  MaskEntry,
  MessageRecord,
  VaultFileInfo,
} from "../../src/bridge/types";
import { AppRoot } from "../../src/shell/AppRoot";
import { nextFrame, refuse, settle } from "../support/settle";
import { installBridge, type StandInBridge } from "../support/standInBridge";
import { OPEN_VAULT } from "../support/vaultStatus";

const NOW = new Date().toISOString();
const chat = (id: string, title: string, locality: Locality = "local"): ConversationSummary => ({
  id,
  title,
  locality,
  updatedAt: NOW,
});
const TCKN: MaskEntry = { token: "[TCKN_1]", real: "10000000146", kind: "tckn", kindLabel: "TC Kimlik No" };
const NAME: MaskEntry = { token: "[KİŞİ_1]", real: "Nehir Tunalı", kind: "kisi", kindLabel: "Kişi" };
const message = (id: string, role: "user" | "assistant", content: string, sent: string | null): MessageRecord => ({
  id,
  role,
  content,
  sentContent: sent,
  createdAt: NOW,
});

interface Setup {
  list?: ConversationSummary[];
  signedIn?: boolean;
  available?: boolean;
  askBeforeSend?: boolean;
  messages?: Record<string, MessageRecord[]>;
  entries?: MaskEntry[];
  documents?: DocumentSummary[];
  files?: VaultFileInfo[];
}

async function openChat(bridge: StandInBridge, setup: Setup = {}) {
  const messages = setup.messages ?? {};
  bridge
    .answer("vault_status", OPEN_VAULT)
    .answer("account_status", setup.signedIn ? { signedIn: true, profile: null } : { signedIn: false, profile: null })
    .answer("vault_prefs_get", { autoLockMinutes: 0 })
    .answer("conversation_list", setup.list ?? [])
    .answer("message_list", (args: Record<string, unknown>) => messages[args.conversationId as string] ?? [])
    .answer("mapping_table", setup.entries ?? [])
    .answer("files_list", setup.files ?? [])
    .answer("documents_list", setup.documents ?? [])
    .answer("masking_settings_get", { enabled: true, rules: {}, askBeforeSend: setup.askBeforeSend ?? true })
    .answer("masking_settings_set", null)
    .answer("dictionary_list", [])
    .answer("chat_status", setup.available ?? false)
    .answer("plugin:app|version", "0.1.4")
    .answer("plugin:updater|check", null);
  render(<AppRoot />);
  await settle();
  return userEvent.setup();
}

const composer = () => screen.getByRole("textbox", { name: "Mesaj" }) as HTMLTextAreaElement;
const banner = () => document.querySelector(".error-banner")?.textContent ?? null;

describe("the conversation column", () => {
  let bridge: StandInBridge;
  beforeEach(() => {
    bridge = installBridge();
  });

  it("searches titles by Turkish lower-casing and groups local and cloud conversations", async () => {
    const user = await openChat(bridge, {
      list: [chat("a", "İCRA TAKİBİ"), chat("b", "ISPARTA KİRA"), chat("c", "Bulut dosyası", "cloud")],
    });
    const column = within(screen.getByRole("complementary", { name: "Sohbetler" }));
    expect(column.getByText("CİHAZDA", { selector: ".chat-group-label" }).parentElement?.textContent).toBe("CİHAZDA2");
    expect(column.getByText("BULUTTAN", { selector: ".chat-group-label" })).toBeTruthy();

    const search = column.getByRole("searchbox", { name: "Sohbetlerde ara" });
    await user.type(search, "  icra ");
    expect(column.getByText("İCRA TAKİBİ")).toBeTruthy();
    expect(column.queryByText("ISPARTA KİRA")).toBeNull();

    await user.clear(search);
    await user.type(search, "isparta");
    expect(column.queryByText("ISPARTA KİRA")).toBeNull();
    expect(column.getByText("Eşleşen sohbet yok.")).toBeTruthy();
    expect(column.queryByText("BULUTTAN", { selector: ".chat-group-label" })).toBeNull();
  });

  it("invites to start when there is no conversation, in the new-conversation state", async () => {
    await openChat(bridge);
    expect(screen.getByText("Henüz sohbet yok. “Yeni yerel sohbet” ile başlayın.")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Yeni sohbet" })).toBeTruthy();
    expect(screen.getByText("Henüz kaydedilmedi · ilk mesajla oluşur")).toBeTruthy();
    expect(screen.getByText("Bu sohbet boş")).toBeTruthy();
  });

  it("renames on Enter with the trimmed text, and not on Escape or with the same title", async () => {
    const user = await openChat(bridge, { list: [chat("a", "Kira davası")] });
    bridge.answer("conversation_rename", null);
    const rename = async (typed: string) => {
      await user.click(screen.getByRole("button", { name: "Kira davası için işlemler" }));
      await user.click(screen.getByRole("menuitem", { name: "Yeniden adlandır" }));
      const field = screen.getByRole("textbox", { name: "Sohbet adı" }) as HTMLInputElement;
      expect(field.selectionEnd! - field.selectionStart!).toBe("Kira davası".length);
      await user.keyboard(typed);
      await settle();
    };
    await rename("{Escape}");
    await rename("Kira davası{Enter}");
    expect(bridge.callsOf("conversation_rename")).toEqual([]);
    await rename("  Tahliye  {Enter}");
    expect(bridge.callsOf("conversation_rename")).toEqual([
      { name: "conversation_rename", args: { conversationId: "a", title: "Tahliye" } },
    ]);
    expect(bridge.names().lastIndexOf("conversation_list")).toBeGreaterThan(
      bridge.names().indexOf("conversation_rename"),
    );
  });

  it("deletes the active conversation after confirmation and shows the new-conversation state", async () => {
    const user = await openChat(bridge, {
      list: [chat("a", "Kira davası"), chat("b", "Boşanma")],
      messages: { a: [message("m1", "user", "Merhaba", "Merhaba")] },
    });
    expect(screen.getByText("1 mesaj · cihazınızda")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Kira davası için işlemler" }));
    await user.click(screen.getByRole("menuitem", { name: "Sil" }));
    const dialog = screen.getByRole("dialog", { name: "Sohbet silinsin mi?" });
    expect(dialog.textContent).toContain(
      "“Kira davası” sohbeti, mesajları ve eşleme tablosu kasadan kalıcı olarak silinir.",
    );
    bridge.answer("conversation_delete", null).answer("conversation_list", [chat("b", "Boşanma")]);
    await user.click(within(dialog).getByRole("button", { name: "Kalıcı olarak sil" }));
    await settle();
    expect(bridge.callsOf("conversation_delete")[0].args).toEqual({ conversationId: "a" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("heading", { name: "Yeni sohbet" })).toBeTruthy();
    expect(screen.getByText("Bu sohbet boş")).toBeTruthy();
  });
});

describe("the messages of a conversation", () => {
  let bridge: StandInBridge;
  beforeEach(() => {
    bridge = installBridge();
  });

  it("highlights the values sent masked, counts them, and shows what was sent", async () => {
    const user = await openChat(bridge, {
      list: [chat("a", "Kira davası")],
      entries: [TCKN, NAME],
      messages: {
        a: [
          message("m1", "user", "Nehir Tunalı 10000000146, Nehir Tunalı", "[KİŞİ_1] [TCKN_1], [KİŞİ_1]"),
          message("m2", "assistant", "Birinci satır\nİkinci satır", "x"),
          message("m3", "user", "Nehir Tunalı yine", "Nehir Tunalı yine"),
          message("m4", "user", "Eski 10000000146", null),
          message("m5", "user", "Eski ve boş", null),
        ],
      },
    });
    const values = Array.from(document.querySelectorAll(".masked-value"));
    expect(values.map((v) => [v.textContent, v.getAttribute("title")])).toEqual([
      ["Nehir Tunalı", "Sunucuya [KİŞİ_1] olarak gider"],
      ["10000000146", "Sunucuya [TCKN_1] olarak gider"],
      ["Nehir Tunalı", "Sunucuya [KİŞİ_1] olarak gider"],
      ["10000000146", "Sunucuya [TCKN_1] olarak gider"],
    ]);
    expect(screen.getByText("3 kişisel veri maskelenerek gönderildi")).toBeTruthy();
    expect(screen.getByText("Maskelemeden gönderildi")).toBeTruthy();
    expect(screen.getByText("1 kişisel veri maskelenerek gönderildi")).toBeTruthy();
    expect(screen.getAllByRole("button", { name: "Ne gönderildi?" })).toHaveLength(3);
    expect(document.querySelector(".assistant-text")?.textContent).toBe("Birinci satır\nİkinci satır");

    await user.click(screen.getAllByRole("button", { name: "Ne gönderildi?" })[0]);
    let dialog = screen.getByRole("dialog", { name: "Yapay zekâya gönderilen metin" });
    expect(within(dialog).getByTestId("preview-masked").textContent).toBe("[KİŞİ_1] [TCKN_1], [KİŞİ_1]");
    expect(within(dialog).getByText("2 kayıt")).toBeTruthy();
    expect(dialog.textContent).toContain("Gerçek değerler ve eşleme tablosu cihazınızdan çıkmadı.");
    await user.click(within(dialog).getByRole("button", { name: "Kapat" }));
    expect(screen.queryByRole("dialog")).toBeNull();

    // Sent as written: nothing claims that real values stayed on the device.
    await user.click(screen.getAllByRole("button", { name: "Ne gönderildi?" })[1]);
    dialog = screen.getByRole("dialog", { name: "Yapay zekâya gönderilen metin" });
    expect(within(dialog).getByTestId("preview-masked").textContent).toBe("Nehir Tunalı yine");
    expect(dialog.textContent).toContain("Bu mesaj maskelenmeden gönderildi");
    expect(dialog.textContent).toContain("Bu mesajda maskelenen bir değer yok — sunucuya yazdığınız hâliyle gitti.");
    expect(dialog.textContent).not.toContain("cihazınızdan çıkmadı");
    await user.click(within(dialog).getByRole("button", { name: "Kapat" }));

    // Stored without a sent form: the dashed note and an empty table.
    await user.click(screen.getAllByRole("button", { name: "Ne gönderildi?" })[2]);
    dialog = screen.getByRole("dialog", { name: "Yapay zekâya gönderilen metin" });
    expect(dialog.textContent).toContain("Tahmin göstermek yerine boş bırakıldı.");
    expect(within(dialog).getByText("0 kayıt")).toBeTruthy();
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("counts what the sent form masked, whatever the spelling of the value in the message", async () => {
    const user = await openChat(bridge, {
      list: [chat("a", "Kira davası")],
      entries: [TCKN, NAME],
      messages: {
        a: [
          message("m1", "user", "Nehir Tunalı geldi", "[KİŞİ_1] geldi"),
          // A repeat in capitals: masked all the same, though the table keeps the first spelling.
          message("m2", "user", "NEHİR TUNALI ve nehir tunalı yine", "[KİŞİ_1] ve [KİŞİ_1] yine"),
          // A placeholder the user wrote, sent as written: nothing was masked.
          message("m3", "user", "[KİŞİ_1] diye yazdım", "[KİŞİ_1] diye yazdım"),
          // One written, one masked.
          message("m4", "user", "[TCKN_1] yerine 10000000146", "[TCKN_1] yerine [TCKN_1]"),
        ],
      },
    });
    const lines = Array.from(document.querySelectorAll(".user-message-line span"), (node) => node.textContent);
    expect(lines).toEqual([
      "1 kişisel veri maskelenerek gönderildi",
      "2 kişisel veri maskelenerek gönderildi",
      "Maskelemeden gönderildi",
      "1 kişisel veri maskelenerek gönderildi",
    ]);

    await user.click(screen.getAllByRole("button", { name: "Ne gönderildi?" })[1]);
    const dialog = screen.getByRole("dialog", { name: "Yapay zekâya gönderilen metin" });
    expect(within(dialog).getByTestId("preview-masked").textContent).toBe("[KİŞİ_1] ve [KİŞİ_1] yine");
    expect(dialog.textContent).toContain("Gerçek değerler ve eşleme tablosu cihazınızdan çıkmadı.");
    expect(dialog.textContent).not.toContain("maskelenmeden");
    expect(within(dialog).getByText("1 kayıt")).toBeTruthy();
  });

  it("shows the first document of a reply and opens it beside the chat", async () => {
    const documents = [
      { id: "d2", conversationId: "a", messageId: "m2", title: "İhtarname", conversationTitle: "Kira", chars: 12508, createdAt: NOW, updatedAt: NOW },
      { id: "d1", conversationId: "a", messageId: "m2", title: "Ek", conversationTitle: "Kira", chars: 3, createdAt: NOW, updatedAt: NOW },
    ];
    const user = await openChat(bridge, {
      documents,
      list: [chat("a", "Kira")],
      messages: { a: [message("m1", "user", "yaz", "yaz"), message("m2", "assistant", "Hazır.", "Hazır.")] },
    });
    const cards = document.querySelectorAll(".document-card");
    expect(cards).toHaveLength(1);
    expect(cards[0].textContent).toContain("İhtarname");
    expect(cards[0].textContent).toContain("UDF · WORD · 12.508 karakter · gerçek adlarla");
    bridge.answer("document_get", {
      id: "d2", conversationId: "a", messageId: "m2", title: "İhtarname", content: "Sayın Nehir Tunalı", createdAt: NOW, updatedAt: NOW,
    });
    await user.click(within(cards[0] as HTMLElement).getByRole("button", { name: "Aç" }));
    await settle();
    expect(bridge.callsOf("document_get")[0].args).toEqual({ id: "d2" });
    expect(document.querySelector(".chat-document")?.textContent).toContain("Sayın Nehir Tunalı");
    await user.click(screen.getByRole("button", { name: "Belgeyi kapat" }));
    expect(document.querySelector(".chat-document")).toBeNull();
  });
});

describe("sending a message and its reply", () => {
  let bridge: StandInBridge;
  beforeEach(() => {
    bridge = installBridge();
  });

  const MASKED = "[KİŞİ_1] [TCKN_1] için ihtarname";

  it("previews the masked text, sends on confirmation and streams the reply only for its conversation", async () => {
    const user = await openChat(bridge, {
      list: [chat("a", "Kira"), chat("b", "Boşanma")],
      signedIn: true,
      available: true,
      messages: { b: [message("b1", "user", "başka", "başka")] },
    });
    await user.type(composer(), "Nehir Tunalı 10000000146 için ihtarname");
    await user.keyboard("{Enter}");
    expect(composer().value).toBe("");
    const previewCall = bridge.next("masking_preview");
    expect(previewCall.args).toEqual({
      request: { conversationId: "a", text: "Nehir Tunalı 10000000146 için ihtarname" },
    });
    await act(async () => previewCall.resolve({ masked: MASKED, replaced: 2, entries: [NAME, TCKN] }));
    await settle();
    const dialog = screen.getByRole("dialog", { name: "Yapay zekâya gönderilecek metin" });
    // The setting is one for every conversation: the box says so and where it is found again.
    await user.click(within(dialog).getByRole("checkbox", { name: "Bir daha sorma (tüm sohbetlerde)" }));
    expect(bridge.callsOf("masking_settings_set")[0].args).toMatchObject({
      settings: { askBeforeSend: false },
    });
    expect(dialog.textContent).toContain(
      "Yeniden açmak için: Ayarlar › Gizlilik ve Maskeleme › Göndermeden önce önizleme sor",
    );
    bridge.answer("masking_preview", { masked: MASKED, replaced: 2, entries: [NAME, TCKN] });

    const stored = [message("a1", "user", "Nehir Tunalı 10000000146 için ihtarname", MASKED)];
    bridge
      .answer("masking_commit", { masked: MASKED, replaced: 2, entries: [NAME, TCKN] })
      .answer("message_list", (args: Record<string, unknown>) => (args.conversationId === "a" ? stored : [message("b1", "user", "başka", "başka")]));
    await user.click(within(dialog).getByRole("button", { name: "Onayla ve gönder" }));
    await settle();
    expect(bridge.callsOf("masking_commit")[0].args).toEqual({
      request: { conversationId: "a", text: "Nehir Tunalı 10000000146 için ihtarname" },
    });
    const replyCall = bridge.next("chat_reply");
    expect(replyCall.args).toEqual({ conversationId: "a" });
    bridge.calls.length = 0;
    expect(screen.getByRole("status", { name: "Yanıt hazırlanıyor" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Gönderiliyor…" }).hasAttribute("disabled")).toBe(true);

    await act(async () => {
      bridge.emit("chat-stream", { conversationId: "a", text: "Sayın Nehir" });
      bridge.emit("chat-stream", { conversationId: "b", text: "başka bir yanıt" });
    });
    // The reply's lines, each drawn as a line of its own.
    const reply = () =>
      Array.from(document.querySelectorAll(".streaming-reply .streamed-line"), (line) => line.textContent).join("\n");
    await nextFrame();
    expect(reply()).toBe("Sayın Nehir");
    await act(async () => bridge.emit("chat-stream", { conversationId: "a", text: "Sayın Nehir Tunalı,\nihtarname hazır." }));
    await nextFrame();
    expect(reply()).toBe("Sayın Nehir Tunalı,\nihtarname hazır.");

    // Another conversation: the reply is hidden, its pieces go on arriving unseen.
    await user.click(screen.getByText("Boşanma", { selector: ".chat-row-title" }));
    await settle();
    expect(document.querySelector(".streaming-reply")).toBeNull();
    await act(async () => bridge.emit("chat-stream", { conversationId: "a", text: "Sayın Nehir Tunalı, bitti." }));
    await nextFrame();
    expect(screen.queryByText(/Sayın Nehir/)).toBeNull();

    stored.push(message("a2", "assistant", "Sayın Nehir Tunalı, bitti.", "Sayın [KİŞİ_1], bitti."));
    await act(async () => replyCall.resolve("a2"));
    await settle();
    expect(bridge.callsOf("message_list").map((call) => call.args)).toContainEqual({ conversationId: "a" });
    expect(screen.getByText("başka")).toBeTruthy();
    expect(screen.queryByText(/Sayın Nehir/)).toBeNull();
    expect(banner()).toBeNull();

    await user.click(screen.getByText("Kira", { selector: ".chat-row-title" }));
    await settle();
    expect(screen.getByText("Sayın Nehir Tunalı, bitti.")).toBeTruthy();
    expect(document.querySelector(".streaming-reply")).toBeNull();
  });

  it.each([
    ["stopped", "İstek başarısız: yanıt iptal edildi", "cancelled", null, false],
    ["chat unavailable", "Yapay zekâ bağlantısı henüz kurulamadı", "chatUnavailable", null, true],
    ["broken off", "Sunucuya ulaşılamadı: bağlantı koptu", "network", "Sunucuya ulaşılamadı: bağlantı koptu", false],
  ] as const)("a reply %s: the message stays, the banner and the offline note as fits", async (_label, failure, kind, shownError, offline) => {
    const stored = [message("a1", "user", "soru", "soru")];
    const user = await openChat(bridge, {
      list: [chat("a", "Kira")],
      signedIn: true,
      available: true,
      askBeforeSend: false,
      messages: { a: stored },
    });
    bridge.answer("masking_commit", { masked: "soru", replaced: 0, entries: [] }).answer("chat_cancel", null);
    await user.type(composer(), "soru{Enter}");
    await settle();
    await act(async () => bridge.emit("chat-stream", { conversationId: "a", text: "Yarım" }));
    await user.click(screen.getByRole("button", { name: "Durdur" }));
    expect(bridge.callsOf("chat_cancel")).toHaveLength(1);
    await refuse(bridge, "chat_reply", failure, kind);
    expect(document.querySelector(".streaming-reply")).toBeNull();
    expect(screen.getByText("soru")).toBeTruthy();
    expect(banner()).toBe(shownError);
    expect(screen.queryByText(/Mesajınız kasaya kaydedildi/) !== null).toBe(offline);
    expect(screen.getByRole("button", { name: "Gönder" })).toBeTruthy();
  });

  it("signed out: the message is stored unmasked when masking is off, no reply is asked, the note shows", async () => {
    const user = await openChat(bridge, { askBeforeSend: true });
    bridge.answer("conversation_create", "n1").answer("message_append", null);
    await user.click(screen.getByRole("switch", { name: "Maskeleme açık" }));
    expect(screen.getByText(/Maskeleme kapalı — gerçek adlar/)).toBeTruthy();
    bridge.answer("conversation_list", [chat("n1", "İlk satır")]);
    await user.type(composer(), "   {Enter}");
    expect(bridge.callsOf("conversation_create")).toEqual([]);
    await user.type(composer(), "  İlk satır {Shift>}{Enter}{/Shift}ikinci{Enter}");
    await settle();
    expect(bridge.callsOf("masking_preview")).toEqual([]);
    expect(bridge.callsOf("conversation_create")[0].args).toEqual({ title: "İlk satır" });
    expect(bridge.callsOf("message_append")[0].args).toEqual({
      conversationId: "n1",
      role: "user",
      content: "İlk satır \nikinci",
      sentContent: "İlk satır \nikinci",
    });
    expect(bridge.callsOf("chat_reply")).toEqual([]);
    expect(screen.getByText(/Mesajınız kasaya kaydedildi/)).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Buluta gönder" })).toBeNull();
  });

  it("puts the typed text back when the preview is given up or fails", async () => {
    const user = await openChat(bridge, { list: [chat("a", "Kira")] });
    bridge.answer("masking_preview", { masked: MASKED, replaced: 2, entries: [NAME, TCKN] });
    await act(async () => {
      composer().focus();
    });
    await user.type(composer(), "Nehir Tunalı 10000000146 için ihtarname{Shift>}{Enter}{/Shift}son");
    const typed = composer().value;
    expect(typed).toBe("Nehir Tunalı 10000000146 için ihtarname\nson");
    await user.click(screen.getByRole("button", { name: "Gönder" }));
    const dialog = screen.getByRole("dialog", { name: "Yapay zekâya gönderilecek metin" });
    expect(composer().value).toBe("");
    expect(within(dialog).getByTestId("preview-masked").textContent).toBe(MASKED);
    expect(
      Array.from(dialog.querySelectorAll(".preview-entity")).map((node) => node.textContent),
    ).toEqual(["Nehir Tunalı", "10000000146"]);
    expect(within(dialog).getByText("2 kayıt")).toBeTruthy();
    await user.click(within(dialog).getByRole("button", { name: "Vazgeç" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(composer().value).toBe(typed);
    expect(bridge.callsOf("masking_commit")).toEqual([]);

    bridge.refuse("masking_preview", "Kasa kilitli");
    await user.click(screen.getByRole("button", { name: "Gönder" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(composer().value).toBe(typed);
    expect(banner()).toBe("Kasa kilitli");
  });

  it("sends only what the preview showed: a change of the masking while it is open shows it again", async () => {
    const user = await openChat(bridge, { list: [chat("a", "Kira")] });
    const typed = "Nehir Tunalı 10000000146 için ihtarname";
    bridge.answer("masking_preview", { masked: MASKED, replaced: 2, entries: [NAME, TCKN] });
    await user.type(composer(), `${typed}{Enter}`);
    await settle();
    let dialog = screen.getByRole("dialog", { name: "Yapay zekâya gönderilecek metin" });

    // The masking switch turned off behind the dialog (by the page's own call).
    await act(async () => (screen.getByRole("switch", { name: "Maskeleme açık" }) as HTMLElement).click());
    await settle();
    await user.click(within(dialog).getByRole("button", { name: "Onayla ve gönder" }));
    await settle();
    expect(bridge.callsOf("masking_commit")).toEqual([]);
    expect(bridge.callsOf("message_append")).toEqual([]);
    dialog = screen.getByRole("dialog", { name: "Yapay zekâya gönderilecek metin" });
    expect(within(dialog).getByTestId("preview-masked").textContent).toBe(typed);
    expect(within(dialog).getByRole("status").textContent).toContain("mesaj gönderilmedi");
    expect(dialog.textContent).toContain("Maskeleme kapalı — metin sunucuya yazdığınız hâliyle gider.");
    expect(dialog.textContent).not.toContain("cihazınızdan çıkmaz");

    // On again, and the dictionary grew meanwhile: the new masked form is shown, not sent.
    await act(async () => (screen.getByRole("switch", { name: "Maskeleme kapalı" }) as HTMLElement).click());
    await settle();
    const ADDED: MaskEntry = { token: "[KİŞİ_2]", real: "ihtarname", kind: "kisi", kindLabel: "Kişi" };
    const REMASKED = "[KİŞİ_1] [TCKN_1] için [KİŞİ_2]";
    bridge.answer("masking_preview", { masked: REMASKED, replaced: 3, entries: [NAME, TCKN, ADDED] });
    await user.click(within(dialog).getByRole("button", { name: "Onayla ve gönder" }));
    await settle();
    expect(bridge.callsOf("masking_commit")).toEqual([]);
    expect(within(dialog).getByTestId("preview-masked").textContent).toBe(REMASKED);
    expect(within(dialog).getByText("3 kayıt")).toBeTruthy();

    // Confirmed as now shown: sent masked.
    bridge
      .answer("masking_commit", { masked: REMASKED, replaced: 3, entries: [NAME, TCKN, ADDED] })
      .answer("message_list", [message("a1", "user", typed, REMASKED)]);
    await user.click(within(dialog).getByRole("button", { name: "Onayla ve gönder" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(bridge.callsOf("masking_commit")).toHaveLength(1);
    expect(bridge.callsOf("message_append")).toEqual([]);
  });

  it("sends nothing when the preview is given up while its confirmation is checked", async () => {
    const user = await openChat(bridge, { list: [chat("a", "Kira")] });
    bridge.answer("masking_preview", { masked: MASKED, replaced: 2, entries: [NAME, TCKN] });
    await user.type(composer(), "Nehir Tunalı 10000000146 için ihtarname{Enter}");
    await settle();
    bridge.hold("masking_preview");
    await user.click(screen.getByRole("button", { name: "Onayla ve gönder" }));
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(async () => bridge.next("masking_preview").resolve({ masked: MASKED, replaced: 2, entries: [NAME, TCKN] }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(bridge.callsOf("masking_commit")).toEqual([]);
    expect(composer().value).toBe("Nehir Tunalı 10000000146 için ihtarname");
  });

  it("sends the unmasked text once a preview made with masking off is confirmed", async () => {
    const user = await openChat(bridge, { list: [chat("a", "Kira")] });
    const typed = "Nehir Tunalı 10000000146 için ihtarname";
    bridge.answer("masking_preview", { masked: MASKED, replaced: 2, entries: [NAME, TCKN] });
    await user.type(composer(), `${typed}{Enter}`);
    await settle();
    const dialog = screen.getByRole("dialog", { name: "Yapay zekâya gönderilecek metin" });
    await act(async () => (screen.getByRole("switch", { name: "Maskeleme açık" }) as HTMLElement).click());
    await settle();
    await user.click(within(dialog).getByRole("button", { name: "Onayla ve gönder" }));
    await settle();
    expect(bridge.names()).not.toContain("message_append");

    bridge.answer("message_append", null).answer("message_list", [message("a1", "user", typed, typed)]);
    await user.click(within(dialog).getByRole("button", { name: "Onayla ve gönder" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(bridge.callsOf("message_append")[0].args).toEqual({
      conversationId: "a",
      role: "user",
      content: typed,
      sentContent: typed,
    });
    expect(bridge.callsOf("masking_commit")).toEqual([]);
  });
});

describe("the files that go with a message", () => {
  let bridge: StandInBridge;
  beforeEach(() => {
    bridge = installBridge();
  });

  const file = (id: string, conversationId: string | null, name: string, status: VaultFileInfo["status"], createdAt: string): VaultFileInfo => ({
    id,
    conversationId,
    name,
    kind: "METİN",
    status,
    extractedChars: status === "ready" ? 120 : null,
    sizeBytes: 2048,
    method: status === "ready" ? "text" : null,
    error: status === "failed" ? "okunamadı" : null,
    createdAt,
  });
  // Newest first, as files_list answers: only the ready files of the conversation go.
  const FILES = [
    file("f5", "b", "başka sohbet.txt", "ready", "2025-01-05T10:00:00Z"),
    file("f4", "a", "bozuk.pdf", "failed", "2025-01-04T10:00:00Z"),
    file("f3", "a", "okunuyor.pdf", "processing", "2025-01-03T10:00:00Z"),
    file("f2", "a", "ek-2 tutanak.txt", "ready", "2025-01-02T10:00:00Z"),
    file("f1", "a", "ek-1 sözleşme.txt", "ready", "2025-01-01T10:00:00Z"),
    file("f0", null, "klasörde.txt", "ready", "2024-12-31T10:00:00Z"),
  ];
  const MASKED = "[KİŞİ_1] için ihtarname";

  it("the preview and what was sent name the ready files of the conversation, masked or not", async () => {
    const user = await openChat(bridge, {
      list: [chat("a", "Kira"), chat("b", "Boşanma"), chat("c", "Tek belge")],
      entries: [NAME],
      files: [...FILES, file("f6", "c", "tek.txt", "ready", "2025-01-06T10:00:00Z")],
      messages: {
        a: [message("a1", "user", "Nehir Tunalı için ihtarname", MASKED), message("a2", "user", "Nehir Tunalı eski", null)],
        c: [message("c1", "user", "soru", "soru")],
      },
    });
    bridge.answer("masking_preview", { masked: MASKED, replaced: 1, entries: [NAME] });
    await user.type(composer(), "Nehir Tunalı için ihtarname{Enter}");
    await settle();
    let dialog = screen.getByRole("dialog", { name: "Yapay zekâya gönderilecek metin" });
    expect(within(dialog).getByTestId("preview-files").textContent).toBe(
      "Bu mesajla birlikte, sohbete bağlı şu belgelerin adları ve metinleri de maskelenerek sunucuya gider: “ek-1 sözleşme.txt”, “ek-2 tutanak.txt”.",
    );
    await user.keyboard("{Escape}");

    await user.click(screen.getAllByRole("button", { name: "Ne gönderildi?" })[0]);
    dialog = screen.getByRole("dialog", { name: "Yapay zekâya gönderilen metin" });
    expect(within(dialog).getByTestId("preview-files").textContent).toBe(
      "Bu sohbetten yapay zekâya giden her istekte, bu mesajla birlikte sohbete bağlı şu belgelerin adları ve metinleri de maskelenerek sunucuya gider: “ek-1 sözleşme.txt”, “ek-2 tutanak.txt”.",
    );
    await user.keyboard("{Escape}");
    // A message whose sent form was not stored is not known to have gone: no files are named.
    await user.click(screen.getAllByRole("button", { name: "Ne gönderildi?" })[1]);
    dialog = screen.getByRole("dialog", { name: "Yapay zekâya gönderilen metin" });
    expect(within(dialog).queryByTestId("preview-files")).toBeNull();
    await user.keyboard("{Escape}");

    // With masking off, the files go as they are; one file reads in the singular.
    await user.click(screen.getByRole("switch", { name: "Maskeleme açık" }));
    await user.click(screen.getByText("Tek belge", { selector: ".chat-row-title" }));
    await settle();
    await user.click(screen.getByRole("button", { name: "Ne gönderildi?" }));
    dialog = screen.getByRole("dialog", { name: "Yapay zekâya gönderilen metin" });
    expect(within(dialog).getByTestId("preview-files").textContent).toBe(
      "Bu sohbetten yapay zekâya giden her istekte, bu mesajla birlikte sohbete bağlı şu belgenin adı ve metni de maskelenmeden sunucuya gider: “tek.txt”.",
    );
    await user.keyboard("{Escape}");

    // Each conversation names its own files; the new-conversation state has none.
    await user.click(screen.getByText("Boşanma", { selector: ".chat-row-title" }));
    await settle();
    await user.click(screen.getByRole("switch", { name: "Maskeleme kapalı" }));
    bridge.answer("masking_preview", { masked: "soru", replaced: 0, entries: [] });
    await user.type(composer(), "soru{Enter}");
    await settle();
    dialog = screen.getByRole("dialog", { name: "Yapay zekâya gönderilecek metin" });
    expect(within(dialog).getByTestId("preview-files").textContent).toContain("“başka sohbet.txt”");
    await user.keyboard("{Escape}");
    await user.click(screen.getByRole("button", { name: "Yeni yerel sohbet" }));
    await user.type(composer(), "soru{Enter}");
    await settle();
    dialog = screen.getByRole("dialog", { name: "Yapay zekâya gönderilecek metin" });
    expect(within(dialog).queryByTestId("preview-files")).toBeNull();
  });
});

describe("the cloud copy of a conversation", () => {
  let bridge: StandInBridge;
  beforeEach(() => {
    bridge = installBridge();
  });

  const SUMMARY: CloudSummary = {
    messages: 4,
    skipped: 1,
    mappingEntries: 3,
    files: 2,
    title: "[KİŞİ_1] kira",
    preview: "[KİŞİ_1] için\nihtarname",
  };

  it("reads the summary, shows the failure inside the dialog, and moves the copied conversation to the cloud", async () => {
    const user = await openChat(bridge, { list: [chat("a", "Nehir kira")], signedIn: true });
    await user.click(screen.getByRole("button", { name: "Buluta gönder" }));
    let dialog = screen.getByRole("dialog", { name: "Bu sohbeti buluta gönder" });
    expect(within(dialog).getByRole("button", { name: "Gönderiliyor…" }).hasAttribute("disabled")).toBe(true);
    expect(bridge.next("cloud_summary").args).toEqual({ conversationId: "a" });
    bridge.answer("cloud_summary", SUMMARY);
    await user.click(within(dialog).getByRole("button", { name: "Vazgeç" }));
    await user.click(screen.getByRole("button", { name: "Buluta gönder" }));
    await settle();
    dialog = screen.getByRole("dialog", { name: "Bu sohbeti buluta gönder" });
    expect(dialog.textContent).toContain("“[KİŞİ_1] kira” sohbetinin maskelenmiş bir kopyası");
    expect(within(dialog).getByRole("region", { name: "Yüklenecek" }).textContent).toContain("4 mesaj — maskelenmiş hâliyle");
    expect(
      Array.from(within(dialog).getByRole("region", { name: "Yüklenmeyecek" }).querySelectorAll("li")).map((li) => li.textContent),
    ).toEqual([
      "Eşleme tablosu (3 kayıt)",
      "Gerçek adlar ve kimlik bilgileri",
      "2 özgün belge — kasada kalır",
      "1 eski mesaj — gönderilen hâli kayıtlı değil",
    ]);

    bridge.refuse("cloud_send", "Sunucuya ulaşılamadı: zaman aşımı");
    await user.click(within(dialog).getByRole("button", { name: "Buluta gönder" }));
    await settle();
    expect(within(dialog).getByText("Sunucuya ulaşılamadı: zaman aşımı")).toBeTruthy();
    expect(banner()).toBeNull();

    bridge.answer("cloud_send", null).answer("conversation_list", [chat("a", "Nehir kira", "cloud")]);
    await user.click(within(dialog).getByRole("button", { name: "Buluta gönder" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByText("BULUTTA MASKELİ KOPYA")).toBeTruthy();
    expect(screen.getByText("BULUTTAN", { selector: ".chat-group-label" })).toBeTruthy();
  });

  it.each([
    ["nothing to send", { ...SUMMARY, messages: 0, files: 0, skipped: 0 }, true],
    ["something to send", { ...SUMMARY, files: 0, skipped: 0 }, false],
  ])("%s: the confirm button and the kept lines", async (_label, summary, disabled) => {
    bridge.answer("cloud_summary", summary);
    const user = await openChat(bridge, { list: [chat("a", "Kira")], signedIn: true });
    await user.click(screen.getByRole("button", { name: "Buluta gönder" }));
    await settle();
    const dialog = screen.getByRole("dialog", { name: "Bu sohbeti buluta gönder" });
    expect(within(dialog).getByRole("button", { name: "Buluta gönder" }).hasAttribute("disabled")).toBe(disabled);
    expect(within(dialog).getByRole("region", { name: "Yüklenmeyecek" }).querySelectorAll("li")).toHaveLength(2);
  });
});

describe("attaching files from the composer", () => {
  const added = {
    id: "f1",
    conversationId: "n1",
    name: "bilirkişi.pdf",
    kind: "PDF",
    status: "processing",
    extractedChars: null,
    sizeBytes: 2048,
    method: null,
    error: null,
    createdAt: "2025-06-01T10:00:00Z",
  };

  it.each([
    ["files chosen: the new conversation stays", null, [added], [], "Belgeler üzerine sohbet"],
    ["dialog cancelled: the empty one goes", null, [], [{ conversationId: "n1" }], "Yeni sohbet"],
    ["creation refused: no dialog", "Kasa kilitli", [], [], "Yeni sohbet"],
  ])("%s", async (_label, refusal, files, deletes, heading) => {
    const bridge = installBridge();
    const user = await openChat(bridge);
    if (refusal) bridge.refuse("conversation_create", refusal);
    else bridge.answer("conversation_create", "n1");
    bridge
      .answer("files_add", files)
      .answer("files_list", files)
      .answer("conversation_delete", null)
      .answer("conversation_list", [chat("n1", "Belgeler üzerine sohbet")]);
    await user.click(screen.getByRole("button", { name: "Dosya ekle" }));
    await settle();
    expect(bridge.callsOf("conversation_create").map((call) => call.args)).toEqual([
      { title: "Belgeler üzerine sohbet" },
    ]);
    expect(bridge.callsOf("files_add").map((call) => call.args)).toEqual(
      refusal ? [] : [{ conversationId: "n1" }],
    );
    expect(bridge.callsOf("conversation_delete").map((call) => call.args)).toEqual(deletes);
    expect(screen.getByRole("heading").textContent).toBe(heading);
  });
});

