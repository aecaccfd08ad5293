// The chat view on the real application, signed in against the fake cloud: the send preview,
// the streamed reply and its document, stopping, the chat being unavailable or the session
// ended, and a reply that goes on while another conversation is shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "e2e/signed_in_chat.h"

namespace mirvak {
namespace {

using testing::CloudAnswer;
using testing::CloudGate;
using testing::CloudStream;
using testing::kComposer;

constexpr const char* kSend = testing::kChatSend;
// The tests type these real values, expect them back on the page in place of the placeholders
// [TCKN_1] and [KİŞİ_1], and expect them to be absent from what the cloud received.
const std::string& kTckn = testing::kChatTckn;
const std::string& kName = testing::kChatParty;

// Fixture for the chat tests. A test scripts the answers of cloud_ before it sends, then drives
// the page through app_ and waits for visible text, since the clicks don't wait for the reply.
class ChatView : public testing::SignedInChat {
 protected:
  // Runs after every test, including one that stopped at a failed ASSERT. Without an application
  // there is no page to read. The banner has to be read before finish_app(), because it is looked
  // up in the running page.
  void TearDown() override {
    if (!app_) return;
    EXPECT_EQ(app_->evaluate("return document.querySelector('.error-banner')?.textContent ?? null")
                  .value("value", Json()),
              expected_banner_);
    finish_app();
  }

  // Types `text`, asks for the preview and confirms it.
  void send(const std::string& text) {
    // A failed ASSERT returns from send() alone, and the test body goes on to its own next check.
    // On success send() returns right after the confirming click, so the caller has to wait for
    // the reply, the note or the banner it expects.
    ASSERT_TRUE(app_->type(kComposer, text));
    ASSERT_TRUE(app_->click("Gönder"));
    ASSERT_TRUE(app_->wait_for_text("Yapay zekâya gönderilecek metin"));
    ASSERT_TRUE(app_->click("Onayla ve gönder"));
  }

  std::string text_of(const std::string& selector) {
    // Dumping the selector as JSON gives a quoted and escaped JavaScript string, so a selector
    // with quotes of its own, such as [data-testid='preview-masked'], doesn't break the script.
    return app_
        ->evaluate("return document.querySelector(" + Json(selector).dump() +
                   ")?.textContent ?? null")
        .value("value", std::string("<yok>"));
  }

  void open_conversation(const std::string& title) {
    // The title has to match the row's whole text. A conversation gets its title from its first
    // message, so the tests pass that message here. The script reports whether a row was found,
    // but not whether the conversation has loaded; callers wait for its text.
    const Json clicked = app_->evaluate(
        "const row = [...document.querySelectorAll('.chat-row-title')].find((el) => "
        "el.textContent === " +
        Json(title).dump() + "); row?.click(); return !!row;");
    ASSERT_EQ(clicked.value("value", false), true) << clicked.dump();
  }

  // Null means that no banner may be up when the test ends. A test that provokes one sets its
  // exact text here, and the banner must then still be showing at TearDown.
  Json expected_banner_ = nullptr;
};

TEST_F(ChatView, APreviewedMessageIsAnsweredPieceByPieceUnmaskedWithItsDocument) {
  auto gate = std::make_shared<CloudGate>();
  // The placeholder [KİŞİ_1] is split over the first two pieces, so it can be replaced only once
  // they are joined. The gate then holds back the document and the last words, which keeps the
  // half-finished reply on screen for as long as the checks on it need.
  cloud_.stream("POST", kSend,
                CloudStream()
                    .text_delta("Sayın [KİŞİ_")
                    .text_delta("1] adına ihtarname")
                    .wait(gate)
                    .event({{"type", "data-artifact-open"},
                            {"data", {{"artifactId", "a"}, {"title", "İhtarname [KİŞİ_1]"}}}})
                    .event({{"type", "data-artifact-delta"},
                            {"data",
                             {{"artifactId", "a"},
                              {"delta", "Muhatap: [KİŞİ_1]\nT.C. Kimlik No: [TCKN_1]"}}}})
                    .text_delta(" hazırlandı.")
                    .finish());

  // The steps of send() are written out here because the preview has to be checked between asking
  // for it and confirming it.
  ASSERT_TRUE(app_->type(kComposer, kName + " (" + kTckn + ") için ihtarname hazırla"));
  ASSERT_TRUE(app_->click("Gönder"));
  ASSERT_TRUE(app_->wait_for_text("Yapay zekâya gönderilecek metin"));
  EXPECT_EQ(text_of("[data-testid='preview-masked']"),
            "[KİŞİ_1] ([TCKN_1]) için ihtarname hazırla");
  // The whole array is compared, so a missing, extra or reordered entity fails. The preview shows
  // the user the real values, while the masked text above holds their placeholders.
  EXPECT_EQ(app_->evaluate("return [...document.querySelectorAll('.preview-entity')]"
                           ".map((el) => el.textContent)")
                .value("value", Json()),
            Json::array({kName, kTckn}));
  EXPECT_TRUE(app_->shows_text("2 kayıt"));
  EXPECT_TRUE(app_->screenshot("chat-send-preview"));
  ASSERT_TRUE(app_->click("Onayla ve gönder"));

  // The first pieces show unmasked while the rest is held back.
  ASSERT_TRUE(app_->wait_for_text("Sayın Nehir Tunalı adına ihtarname"));
  // The stop button marks a reply that is still going on: enabled while the gate is closed, and
  // absent once the stream has finished.
  EXPECT_EQ(app_->button_state("Durdur"), "enabled");
  EXPECT_FALSE(app_->shows_text("[KİŞİ_1]"));
  EXPECT_TRUE(app_->shows_text("2 kişisel veri maskelenerek gönderildi"));
  EXPECT_TRUE(app_->screenshot("chat-streaming"));
  gate->open();

  ASSERT_TRUE(app_->wait_for_text("Sayın Nehir Tunalı adına ihtarname hazırlandı."));
  ASSERT_TRUE(app_->wait_for(".document-card"));
  EXPECT_EQ(app_->button_state("Durdur"), "absent");
  EXPECT_TRUE(app_->shows_text("İhtarname Nehir Tunalı"));
  // Two messages are the question and the finished reply; a send that got no reply shows one.
  EXPECT_TRUE(app_->shows_text("2 mesaj · cihazınızda"));
  for (const auto& request : cloud_.requests_to("POST", kSend)) {
    EXPECT_EQ(request.body.find(kTckn), std::string::npos);
    // The surname alone is searched for, so a name that was masked in part would be caught as well
    // as the full one.
    EXPECT_EQ(request.body.find("Tunalı"), std::string::npos);
  }
  EXPECT_TRUE(app_->screenshot("chat-reply-stored"));

  ASSERT_TRUE(app_->click("Aç"));
  ASSERT_TRUE(app_->wait_for(".chat-document"));
  EXPECT_TRUE(app_->wait_for_text("T.C. Kimlik No: " + kTckn));
  EXPECT_TRUE(app_->screenshot("chat-document-beside"));
  ASSERT_TRUE(app_->click("Belgeyi kapat"));

  ASSERT_TRUE(app_->click("Ne gönderildi?"));
  ASSERT_TRUE(app_->wait_for_text("Yapay zekâya gönderilen metin"));
  // The view of what was sent uses the same test id as the preview, and its text must equal what
  // the user confirmed, placeholders included.
  EXPECT_EQ(text_of("[data-testid='preview-masked']"),
            "[KİŞİ_1] ([TCKN_1]) için ihtarname hazırla");
  EXPECT_TRUE(app_->screenshot("chat-what-was-sent"));
  ASSERT_TRUE(app_->click("Kapat"));
}

TEST_F(ChatView, StoppingAReplyShowsNoError) {
  // The script has no finish(), so the reply doesn't complete by itself and the stop button is
  // what ends it.
  cloud_.stream("POST", kSend, CloudStream().text_delta("Yanıtın başı").go_silent());
  send("Kira artışı nasıl hesaplanır?");
  ASSERT_TRUE(app_->wait_for_text("Yanıtın başı"));
  ASSERT_TRUE(app_->click("Durdur"));
  ASSERT_TRUE(app_->wait_for_text_gone("Durdur"));
  EXPECT_TRUE(app_->wait_for_text("Kira artışı nasıl hesaplanır?"));
  // The send button comes back a moment after the stop button goes.
  ASSERT_TRUE(app_->wait_for_button("Gönder"));
  EXPECT_EQ(app_->button_state("Gönder"), "disabled") << "the composer is empty";
  // The offline note belongs to a send that got no answer. A reply stopped by the user must not
  // bring it up, and TearDown checks that there is no banner either.
  EXPECT_FALSE(app_->shows_text("Mesajınız kasaya kaydedildi"));
}

TEST_F(ChatView, AnUnavailableChatKeepsTheMessageAndShowsTheOfflineNote) {
  cloud_.answer("POST", kSend, CloudAnswer::json(503, {{"message", "bakımda"}}));
  send("Tahliye taahhüdü geçerli mi?");
  ASSERT_TRUE(app_->wait_for_text("Mesajınız kasaya kaydedildi."));
  EXPECT_TRUE(app_->shows_text("Tahliye taahhüdü geçerli mi?"));
  // The count is one because the question was stored and no reply came. The expected banner stays
  // null here: a 503 is reported by the note, not as an error.
  EXPECT_TRUE(app_->shows_text("1 mesaj · cihazınızda"));
  EXPECT_TRUE(app_->screenshot("chat-offline-note"));
}

TEST_F(ChatView, AReplyRefusedForAnEndedSessionShowsTheSignedOutAccount) {
  cloud_.answer("POST", kSend, CloudAnswer::json(401, {{"message", "yetkisiz"}}));
  // Opening the menu first proves that it showed a signed-in account. The checks after the 401
  // then show a change, not a state that was there from the start.
  ASSERT_TRUE(app_->click("Hesap menüsü"));
  ASSERT_TRUE(app_->wait_for_text("Oturumu kapat"));
  ASSERT_TRUE(app_->click("Menüyü kapat"));

  send("Kira artışı nasıl hesaplanır?");
  expected_banner_ = "Oturumun süresi doldu. Yeniden giriş yapın.";
  ASSERT_TRUE(app_->wait_for_text("Oturumun süresi doldu. Yeniden giriş yapın."));
  EXPECT_TRUE(app_->shows_text("Kira artışı nasıl hesaplanır?"));
  ASSERT_TRUE(app_->click("Hesap menüsü"));
  ASSERT_TRUE(app_->wait_for_text("Mirvak hesabıyla giriş yap"));
  EXPECT_FALSE(app_->shows_text("Oturumu kapat"));
  EXPECT_FALSE(app_->shows_text("Deniz Aksoy"));
  EXPECT_TRUE(app_->screenshot("chat-session-ended-menu"));
  ASSERT_TRUE(app_->click("Menüyü kapat"));
  // This asks the core, so the sign-out is checked there too and not just in what the menu draws.
  EXPECT_EQ(testing::value_of(*app_, "account_status")["signedIn"], false);

  // The decision search asks for a sign-in instead of failing.
  ASSERT_TRUE(app_->click("Karar"));
  ASSERT_TRUE(app_->wait_for_text("Emsal karar araması Mirvak hesabıyla çalışır"));
  EXPECT_EQ(app_->button_state("Mirvak hesabıyla giriş yap"), "enabled");
}

TEST_F(ChatView, ACloudCopyUploadsTheMaskedConversationAndMovesItToTheCloudGroup) {
  // The 503 leaves a conversation with a single stored message, which is why the dialog below
  // offers one message and one mapping entry.
  cloud_.answer("POST", kSend, CloudAnswer::json(503, {{"message", "bakımda"}}));
  cloud_.answer("POST", "/api/DesktopChat/import",
                CloudAnswer::json(200, {{"threadId", "th-1"}, {"ok", true}}));
  send(kName + " kira tespiti");
  ASSERT_TRUE(app_->wait_for_text("Mesajınız kasaya kaydedildi."));

  ASSERT_TRUE(app_->click("Buluta gönder"));
  ASSERT_TRUE(app_->wait_for_text("Bu sohbeti buluta gönder"));
  ASSERT_TRUE(app_->wait_for_text("1 mesaj — maskelenmiş hâliyle"));
  EXPECT_TRUE(app_->shows_text("Eşleme tablosu (1 kayıt)"));
  EXPECT_TRUE(app_->shows_text("[KİŞİ_1] kira tespiti"));
  EXPECT_TRUE(app_->screenshot("chat-cloud-copy"));
  // The selector is scoped to the dialog, so the click can't land on the button that opened it.
  ASSERT_TRUE(app_->click_element(".cloud-copy .btn-cloud"));
  ASSERT_TRUE(app_->wait_for_text("BULUTTA MASKELİ KOPYA"));
  EXPECT_FALSE(app_->shows_text("Bu sohbeti buluta gönder"));
  const auto uploads = cloud_.requests_to("POST", "/api/DesktopChat/import");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].body.find("Tunalı"), std::string::npos);
  EXPECT_TRUE(app_->screenshot("chat-cloud-copied"));
}

TEST_F(ChatView, ACloudCopyOfATitleCutInsideAValueCarriesNoPieceOfIt) {
  cloud_.answer("POST", kSend, CloudAnswer::json(503, {{"message", "bakımda"}}));
  cloud_.answer("POST", "/api/DesktopChat/import", CloudAnswer::json(200, {{"threadId", "th-2"}}));
  // The title keeps the first 59 characters: "TR18 0006 2001 190" of the IBAN.
  send(
      "Kira ödemesi için müvekkilin hesabı IBAN TR18 0006 2001 1900 0006 6723 15 olarak "
      "bildirildi");
  ASSERT_TRUE(app_->wait_for_text("Mesajınız kasaya kaydedildi."));
  // Masking has to come before the cut. The text up to the space after "IBAN" is 41 characters,
  // [VKN_1] adds 7, " olarak " 8 and "bil" 3, which makes 59 before the ellipsis. Masking the
  // title already cut would have to recognise an incomplete IBAN.
  const std::string masked_title = "Kira ödemesi için müvekkilin hesabı IBAN [VKN_1] olarak bil…";

  ASSERT_TRUE(app_->click("Buluta gönder"));
  ASSERT_TRUE(app_->wait_for_text("“" + masked_title + "” sohbetinin maskelenmiş bir kopyası"));
  EXPECT_EQ(text_of(".cloud-copy").find("TR18"), std::string::npos) << text_of(".cloud-copy");
  EXPECT_TRUE(app_->screenshot("chat-cloud-copy-cut-title"));
  ASSERT_TRUE(app_->click_element(".cloud-copy .btn-cloud"));
  ASSERT_TRUE(app_->wait_for_text("BULUTTA MASKELİ KOPYA"));
  const auto uploads = cloud_.requests_to("POST", "/api/DesktopChat/import");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(Json::parse(uploads[0].body)["title"], masked_title);
  // The title was compared by itself; this searches the whole upload, so the message text is
  // covered too.
  EXPECT_EQ(uploads[0].body.find("TR18"), std::string::npos) << uploads[0].body;
  // On the device the conversation keeps the title it was given.
  EXPECT_TRUE(app_->shows_text("Kira ödemesi için müvekkilin hesabı IBAN TR18 0006 2001 190…"));
}

TEST_F(ChatView, AReplyGoingOnWhileAnotherConversationIsShownStaysWithItsOwn) {
  cloud_.stream("POST", kSend, CloudStream().text_delta("Birinci yanıt.").finish());
  send("Birinci soru");
  ASSERT_TRUE(app_->wait_for_text("Birinci yanıt."));
  // The first reply has to be over before the second stream is scripted and sent, so that just one
  // reply is in progress in what follows.
  ASSERT_TRUE(app_->wait_for_text_gone("Durdur"));

  auto gate = std::make_shared<CloudGate>();
  cloud_.stream(
      "POST", kSend,
      CloudStream().text_delta("İkinci yanıtın başı").wait(gate).text_delta(", sonu.").finish());
  ASSERT_TRUE(app_->click("Yeni yerel sohbet"));
  ASSERT_TRUE(app_->wait_for_text("Henüz kaydedilmedi · ilk mesajla oluşur"));
  send("İkinci soru");
  ASSERT_TRUE(app_->wait_for_text("İkinci yanıtın başı"));

  open_conversation("Birinci soru");
  ASSERT_TRUE(app_->wait_for_text("Birinci yanıt."));
  EXPECT_FALSE(app_->shows_text("İkinci yanıtın başı"));
  // The gate opens while the first conversation is on screen, so the rest of the second reply
  // arrives with its own conversation out of view.
  gate->open();
  ASSERT_TRUE(cloud_.wait_for_requests("POST", kSend, 2));
  ASSERT_TRUE(app_->wait_for_text_gone("Gönderiliyor…"));
  EXPECT_TRUE(app_->shows_text("Birinci yanıt."));
  // "İkinci yanıt" is the start of the second reply's first piece, so this catches that text
  // whether or not the ending has arrived.
  EXPECT_FALSE(app_->shows_text("İkinci yanıt"));
  EXPECT_TRUE(app_->screenshot("chat-other-conversation"));

  open_conversation("İkinci soru");
  // The joined text shows that the piece received in the background was added to the one seen
  // earlier.
  ASSERT_TRUE(app_->wait_for_text("İkinci yanıtın başı, sonu."));
  EXPECT_FALSE(app_->shows_text("Birinci yanıt."));
}

TEST_F(ChatView, ANewVaultAfterTheDestructionShowsNothingOfTheOldOneAndStoresItsFirstMessage) {
  cloud_.stream("POST", kSend,
                CloudStream()
                    .text_delta("Sayın [KİŞİ_1] adına ihtarname hazırlandı.")
                    .event({{"type", "data-artifact-open"},
                            {"data", {{"artifactId", "a"}, {"title", "İhtarname [KİŞİ_1]"}}}})
                    .event({{"type", "data-artifact-delta"},
                            {"data", {{"artifactId", "a"}, {"delta", "T.C. Kimlik No: [TCKN_1]"}}}})
                    .finish());
  send(kName + " (" + kTckn + ") için ihtarname hazırla");
  ASSERT_TRUE(app_->wait_for(".document-card"));
  ASSERT_TRUE(app_->click("Aç"));
  ASSERT_TRUE(app_->wait_for_text("T.C. Kimlik No: " + kTckn));
  // A second message gets no reply: the offline note is up too.
  cloud_.answer("POST", kSend, CloudAnswer::json(503, {{"message", "bakımda"}}));
  send("Tebligat ne zaman yapıldı?");
  ASSERT_TRUE(app_->wait_for_text("Mesajınız kasaya kaydedildi."));

  ASSERT_TRUE(app_->click("Ayarlar"));
  ASSERT_TRUE(app_->click("Gelişmiş"));
  ASSERT_TRUE(app_->type("input[aria-label='Silme onayı']", "KASAYI SİL"));
  ASSERT_TRUE(app_->click("Kasayı sil"));
  ASSERT_TRUE(app_->wait_for_text("Kasanızı oluşturun"));
  ASSERT_TRUE(app_->click("Kasayı oluştur ve başla"));
  ASSERT_TRUE(app_->click("Kurtarma ifadesini güvenli bir yere yazdım."));
  ASSERT_TRUE(app_->click("Kasayı aç"));

  // Nothing of the old vault: no conversation, no open document, no note, no names.
  ASSERT_TRUE(app_->wait_for_text("Henüz kaydedilmedi · ilk mesajla oluşur"));
  for (const std::string& old :
       {kName, kTckn, std::string("İhtarname"), std::string("Tebligat ne zaman yapıldı?"),
        std::string("Mesajınız kasaya kaydedildi.")}) {
    EXPECT_FALSE(app_->shows_text(old)) << old;
  }
  // An open document pane without text would pass the text checks above, so the element itself
  // must be gone.
  EXPECT_EQ(app_->evaluate("return document.querySelector('.chat-document') === null")
                .value("value", Json()),
            true);
  EXPECT_TRUE(app_->screenshot("new-vault-chat"));
  ASSERT_TRUE(app_->click("Belge"));
  ASSERT_TRUE(app_->wait_for_text("Henüz belge yok."));
  EXPECT_FALSE(app_->shows_text(kTckn));
  EXPECT_FALSE(app_->shows_text("İhtarname"));
  EXPECT_TRUE(app_->screenshot("new-vault-documents"));
  ASSERT_TRUE(app_->click("Sohbet"));

  // The first message of the new vault is stored in a conversation of its own.
  send("Yeni kasada ilk soru");
  // The loop above found this note gone, so it can appear now only because of the new message,
  // which again gets the 503.
  ASSERT_TRUE(app_->wait_for_text("Mesajınız kasaya kaydedildi."));
  const Json conversations = testing::value_of(*app_, "conversation_list");
  ASSERT_EQ(conversations.size(), 1u) << conversations.dump();
  EXPECT_EQ(conversations[0]["title"], "Yeni kasada ilk soru");
  const Json messages =
      testing::value_of(*app_, "message_list", {{"conversationId", conversations[0]["id"]}});
  ASSERT_EQ(messages.size(), 1u) << messages.dump();
  EXPECT_EQ(messages[0]["content"], "Yeni kasada ilk soru");
  EXPECT_TRUE(app_->shows_text("1 mesaj · cihazınızda"));
}

TEST_F(ChatView, AMessageThatCouldNotBeStoredGoesBackToTheComposer) {
  cloud_.answer("POST", kSend, CloudAnswer::json(503, {{"message", "bakımda"}}));
  send("Kira tespit davası açılabilir mi?");
  ASSERT_TRUE(app_->wait_for_text("Mesajınız kasaya kaydedildi."));
  // The shown conversation goes away behind the page's back: the next message has nowhere to
  // be stored.
  const Json conversations = testing::value_of(*app_, "conversation_list");
  ASSERT_EQ(conversations.size(), 1u);
  // The deletion goes straight to the core, so the page still shows the conversation and sends the
  // next message with an id that no longer exists.
  testing::value_of(*app_, "conversation_delete", {{"conversationId", conversations[0]["id"]}});

  // The line break is part of the check: the composer must get back the text exactly as typed, on
  // both lines.
  const std::string typed = "Tahliye taahhüdü\nnoterde mi verilmeli?";
  ASSERT_TRUE(app_->type(kComposer, typed));
  ASSERT_TRUE(app_->click("Gönder"));
  ASSERT_TRUE(app_->click("Onayla ve gönder"));
  ASSERT_TRUE(app_->wait_for(".error-banner"));
  // The message row refers to a conversation that is gone, so the database rejects it and its
  // error text reaches the banner. TearDown expects the same text.
  expected_banner_ = "Veritabanı hatası: FOREIGN KEY constraint failed";
  EXPECT_EQ(text_of(".error-banner"), expected_banner_);
  // What was typed into a text field is in its value property, not in textContent, so text_of()
  // wouldn't do here.
  EXPECT_EQ(app_->evaluate("return document.querySelector(" + Json(kComposer).dump() + ").value")
                .value("value", Json()),
            typed);
  // The failed send must not bring the deleted conversation back or create another one.
  EXPECT_TRUE(testing::value_of(*app_, "conversation_list").empty());
  EXPECT_TRUE(app_->screenshot("chat-unsent-given-back"));
}

TEST_F(ChatView, CancellingTheFilesOfANewConversationLeavesNoConversation) {
  // The second round shows that a cancelled dialog leaves the page able to open it again. The list
  // is read after both, so a conversation left by either would be found.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(app_->click("Dosya ekle"));
    ASSERT_FALSE(app_->process().answer_dialog(Json{{"cancel", true}}).contains("error"));
    ASSERT_TRUE(app_->wait_for_text_gone("Belgeler üzerine sohbet"));
  }
  EXPECT_TRUE(testing::value_of(*app_, "conversation_list").empty());
  EXPECT_TRUE(app_->shows_text("Henüz kaydedilmedi · ilk mesajla oluşur"));
}

}  // namespace
}  // namespace mirvak
