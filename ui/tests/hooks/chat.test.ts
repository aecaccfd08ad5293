import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useChat, type ChatOptions } from "../../src/hooks/useChat";
import type { MaskResult, MessageRecord } from "../../src/bridge/types";
import type { ErrorKind } from "../../src/bridge/ipc";
import { installBridge, type StandInBridge } from "../support/standInBridge";
import { answer, nextFrame, refuse, settle } from "../support/settle";

const conversation = (id: string, title = id) => ({
  id,
  title,
  locality: "local",
  updatedAt: "2025-08-14T10:00:00+00:00",
});
const message = (id: string, content: string, role = "user"): MessageRecord =>
  ({ id, role, content, sentContent: content, createdAt: "2025-08-14T10:00:00+00:00" }) as MessageRecord;
const entry = { token: "[KİŞİ_1]", real: "Ayşe Yılmaz", kind: "kisi", kindLabel: "KİŞİ ADI" };

/** An open vault whose list and loads answer at once, unless the test holds them. */
function openVault(bridge: StandInBridge, list = [conversation("c2"), conversation("c1")]) {
  return bridge
    .answer("conversation_list", list)
    .answer("message_list", [])
    .answer("mapping_table", []);
}

function chat(options: ChatOptions) {
  return renderHook((props: ChatOptions) => useChat(props), { initialProps: options });
}

describe("useChat loads", () => {
  it("makes the newest conversation active and loads its messages and placeholders", async () => {
    const bridge = openVault(installBridge()).answer("message_list", [message("m1", "merhaba")]);
    bridge.answer("mapping_table", [entry]);
    const { result } = chat({ enabled: true, canReply: false });
    await settle();
    expect(result.current.activeId).toBe("c2");
    expect(result.current.messages.map((m) => m.content)).toEqual(["merhaba"]);
    expect(result.current.entries).toEqual([entry]);
    expect(bridge.callsOf("message_list")[0].args).toEqual({ conversationId: "c2" });
  });

  it("calls nothing and subscribes to nothing while the vault is closed", async () => {
    const bridge = openVault(installBridge());
    const { result, rerender } = chat({ enabled: false, canReply: false });
    await settle();
    expect(bridge.calls).toEqual([]);
    expect(bridge.listenerCount("chat-stream")).toBe(0);
    rerender({ enabled: true, canReply: false });
    await settle();
    expect(bridge.listenerCount("chat-stream")).toBe(1);
    expect(result.current.list).toHaveLength(2);
    rerender({ enabled: false, canReply: false });
    expect(bridge.listenerCount("chat-stream")).toBe(0);
    // What was loaded stays while the vault is closed.
    expect(result.current.list).toHaveLength(2);
  });

  it("drops the answers of a conversation that is no longer active", async () => {
    const bridge = openVault(installBridge()).hold("message_list").hold("mapping_table");
    const { result } = chat({ enabled: true, canReply: false });
    await settle();
    act(() => result.current.select("c1"));
    // c2's loads answer after c1 became active.
    await answer(bridge, "message_list", [message("m2", "eski sohbet")]);
    await answer(bridge, "mapping_table", [entry]);
    expect(result.current.messages).toEqual([]);
    await answer(bridge, "message_list", [message("m1", "güncel")]);
    await answer(bridge, "mapping_table", []);
    expect(result.current.messages.map((m) => m.content)).toEqual(["güncel"]);
    expect(result.current.entries).toEqual([]);
  });

  it("drops a list that answers after the vault closed", async () => {
    const bridge = installBridge();
    const { result, rerender } = chat({ enabled: true, canReply: false });
    rerender({ enabled: false, canReply: false });
    await answer(bridge, "conversation_list", [conversation("c1")]);
    expect(result.current.list).toEqual([]);
    expect(result.current.activeId).toBeNull();
  });
});

describe("useChat send", () => {
  it("sends nothing for a message of white space only", async () => {
    const bridge = openVault(installBridge());
    const { result } = chat({ enabled: true, canReply: true });
    await settle();
    bridge.calls.length = 0;
    await act(async () => {
      await expect(result.current.send("  \n\t ", true)).resolves.toBeNull();
    });
    expect(bridge.calls).toEqual([]);
    expect(result.current.sending).toBe(false);
  });

  it("creates the conversation, masks, streams the reply of that conversation only, then re-reads", async () => {
    const bridge = openVault(installBridge(), []);
    const { result } = chat({ enabled: true, canReply: true });
    await settle();
    act(() => result.current.startNew());
    bridge.answer("conversation_create", "c9");
    const masked: MaskResult = { masked: "[KİŞİ_1] dava açtı", replaced: 1, entries: [entry] };
    bridge.answer("masking_commit", masked);
    bridge.answer("message_list", [message("m1", "Ayşe Yılmaz dava açtı")]);
    bridge.answer("mapping_table", [entry]);
    bridge.answer("conversation_list", [conversation("c9")]);

    let sent: Promise<MaskResult | null>;
    act(() => {
      sent = result.current.send("  Ayşe Yılmaz dava açtı\nikinci satır  ", true);
    });
    expect(result.current.sending).toBe(true);
    await settle();
    expect(bridge.callsOf("conversation_create")[0].args).toEqual({
      title: "Ayşe Yılmaz dava açtı",
    });
    expect(bridge.callsOf("masking_commit")[0].args).toEqual({
      request: { conversationId: "c9", text: "Ayşe Yılmaz dava açtı\nikinci satır" },
    });
    expect(result.current.activeId).toBe("c9");
    expect(result.current.entries).toEqual([entry]);
    expect(result.current.reply).toEqual({ conversationId: "c9", text: "" });
    expect(bridge.callsOf("chat_reply")[0].args).toEqual({ conversationId: "c9" });

    act(() => bridge.emit("chat-stream", { conversationId: "c9", text: "Merhaba" }));
    act(() => bridge.emit("chat-stream", { conversationId: "başka", text: "yabancı" }));
    await nextFrame();
    expect(result.current.reply).toEqual({ conversationId: "c9", text: "Merhaba" });
    // Only the newest text of a frame is drawn, once the frame comes.
    act(() => bridge.emit("chat-stream", { conversationId: "c9", text: "Merhaba Ayşe" }));
    act(() => bridge.emit("chat-stream", { conversationId: "c9", text: "Merhaba Ayşe Yılmaz" }));
    expect(result.current.reply?.text).toBe("Merhaba");
    await nextFrame();
    expect(result.current.reply?.text).toBe("Merhaba Ayşe Yılmaz");

    // A text not drawn yet when the reply ends is never drawn.
    act(() => bridge.emit("chat-stream", { conversationId: "c9", text: "Merhaba Ayşe Yılmaz, son" }));
    bridge.answer("message_list", [message("m1", "soru"), message("m2", "yanıt", "assistant")]);
    await answer(bridge, "chat_reply", "m2");
    await expect(sent!).resolves.toEqual(masked);
    expect(result.current).toMatchObject({ reply: null, sending: false, error: null });
    expect(result.current.messages.map((m) => m.role)).toEqual(["user", "assistant"]);
    // A stream event after the reply ended changes nothing.
    act(() => bridge.emit("chat-stream", { conversationId: "c9", text: "geç" }));
    await nextFrame();
    expect(result.current.reply).toBeNull();
  });

  it("stores an unmasked message as its own sent form and keeps the placeholders", async () => {
    const bridge = openVault(installBridge()).answer("mapping_table", [entry]);
    const { result } = chat({ enabled: true, canReply: false });
    await settle();
    bridge.answer("message_append", "m5");
    await act(async () => {
      await expect(result.current.send("düz metin", false)).resolves.toEqual({
        masked: "düz metin",
        replaced: 0,
        entries: [],
      });
    });
    expect(bridge.callsOf("message_append")[0].args).toEqual({
      conversationId: "c2",
      role: "user",
      content: "düz metin",
      sentContent: "düz metin",
    });
    expect(result.current.entries).toEqual([entry]);
    // Without a reply service the message is kept and the offline note shows.
    expect(bridge.callsOf("chat_reply")).toHaveLength(0);
    expect(result.current.offlineNote).toBe(true);
  });

  const unavailable =
    "Yapay zekâ bağlantısı henüz açılmadı. Sohbetleriniz kasada kaydediliyor; bağlantı açılınca yanıt alabileceksiniz.";
  it.each<[string, string, ErrorKind, { offlineNote: boolean; error: string | null }]>([
    [
      "the chat service not open yet: the offline note, no error",
      unavailable,
      "chatUnavailable",
      { offlineNote: true, error: null },
    ],
    ["a cancelled reply: neither", "Giriş tamamlanamadı: yanıt iptal edildi", "cancelled", { offlineNote: false, error: null }],
    [
      "any other failure: the error, after the closing re-reads",
      "Oturumun süresi doldu. Yeniden giriş yapın.",
      "sessionExpired",
      { offlineNote: false, error: "Oturumun süresi doldu. Yeniden giriş yapın." },
    ],
    // The kind decides, not the words.
    ["the chat service's words of another kind: the error", unavailable, "network", { offlineNote: false, error: unavailable }],
    ["a cancellation's words of another kind: the error", "yanıt iptal edildi", "other", { offlineNote: false, error: "yanıt iptal edildi" }],
  ])("a failed reply with %s", async (_, text, kind, expected) => {
    const bridge = openVault(installBridge()).answer("masking_commit", {
      masked: "x",
      replaced: 0,
      entries: [],
    });
    const { result } = chat({ enabled: true, canReply: true });
    await settle();
    let sent: Promise<MaskResult | null>;
    act(() => {
      sent = result.current.send("soru", true);
    });
    await settle();
    const before = bridge.callsOf("message_list").length;
    await refuse(bridge, "chat_reply", text, kind);
    expect(bridge.callsOf("message_list").length).toBe(before + 1);
    expect(result.current).toMatchObject({ ...expected, reply: null, sending: false });
    await expect(sent!).resolves.toEqual(expected.error ? null : { masked: "x", replaced: 0, entries: [] });
  });
});

describe("useChat send that fails", () => {
  it.each([
    ["the conversation cannot be made", true, "conversation_create", "Kasa kilitli. Önce kasayı açın.", ["  ilk mesaj  "]],
    ["the message cannot be stored", false, "masking_commit", "Veritabanı hatası: FOREIGN KEY constraint failed", ["  ilk mesaj  "]],
    ["the reply fails after storing", false, "chat_reply", "Sunucuya ulaşılamadı: zaman aşımı", []],
  ])("gives the text back only when nothing was stored: %s", async (_, fresh, command, text, given) => {
    openVault(installBridge())
      .answer("masking_commit", { masked: "ilk mesaj", replaced: 0, entries: [] })
      .refuse(command, text);
    const { result } = chat({ enabled: true, canReply: true });
    await settle();
    if (fresh) act(() => result.current.startNew());
    const unsent: string[] = [];
    await act(async () => {
      await expect(result.current.send("  ilk mesaj  ", true, (back) => unsent.push(back))).resolves.toBeNull();
    });
    expect(result.current).toMatchObject({ error: text, sending: false });
    expect(unsent).toEqual(given);
  });
});

describe("useChat actions", () => {
  it("keeps a new conversation started while a reply ends: the closing reload picks none", async () => {
    const bridge = openVault(installBridge())
      .answer("masking_commit", { masked: "soru", replaced: 0, entries: [] })
      .hold("chat_reply");
    const { result } = chat({ enabled: true, canReply: true });
    await settle();
    expect(result.current.activeId).toBe("c2");
    let sent: Promise<MaskResult | null>;
    act(() => {
      sent = result.current.send("soru", true);
    });
    await settle();
    bridge.hold("conversation_list");
    await answer(bridge, "chat_reply", null);
    // The reply is in; its closing reload has not answered when the user starts anew.
    act(() => result.current.startNew());
    await answer(bridge, "conversation_list", [conversation("c2"), conversation("c1")]);
    await act(async () => {
      await sent;
    });
    expect(result.current.activeId).toBeNull();
    expect(result.current.messages).toEqual([]);
  });

  it("removing the active conversation leaves none active and re-reads the list", async () => {
    const bridge = openVault(installBridge()).answer("mapping_table", [entry]);
    const { result } = chat({ enabled: true, canReply: false });
    await settle();
    bridge.answer("conversation_delete", null).answer("conversation_list", [conversation("c1")]);
    await act(() => result.current.remove("c2"));
    expect(result.current).toMatchObject({ activeId: null, messages: [], entries: [] });
    expect(result.current.list.map((c) => c.id)).toEqual(["c1"]);
  });

  it("previews without a conversation as null and keeps a refusal as the error", async () => {
    const bridge = openVault(installBridge());
    const { result } = chat({ enabled: true, canReply: false });
    await settle();
    act(() => result.current.startNew());
    bridge.answer("masking_preview", { masked: "m", replaced: 0, entries: [] });
    await act(() => result.current.preview("  metin "));
    expect(bridge.callsOf("masking_preview")[0].args).toEqual({
      request: { conversationId: null, text: "metin" },
    });
    bridge.refuse("conversation_rename", "sohbet adı boş olamaz");
    await act(() => result.current.rename("c1", " "));
    expect(result.current.error).toBe("sohbet adı boş olamaz");
  });
});
