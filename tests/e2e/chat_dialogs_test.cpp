// The chat's dialogs on the real window at 1366 × 768, signed in against the fake cloud: the
// send preview holds the keyboard and the pointer, its confirmation sends only what it showed,
// it and "Ne gönderildi?" tell what left masked and which files went along, and the delete
// dialog covers the whole window.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "e2e/signed_in_chat.h"
#include "support/temp_dir.h"

namespace mirvak {
namespace {

using testing::CloudStream;
using testing::kComposer;
using testing::text_of;

constexpr const char* kSend = testing::kChatSend;
const std::string& kTckn = testing::kChatTckn;
const std::string& kName = testing::kChatParty;
const std::string kIban = "TR180006200119000006672315";
// Also serves as the sign that the preview is open or gone. The dialog about a message already
// sent has a heading that differs in one word, "gönderilen", so the two waits cannot be confused.
const std::string kPreviewHeading = "Yapay zekâya gönderilecek metin";

// What a person would read on the focused element (a box: the text of its label), marked
// "dışarıda: " when it lies outside the open dialog.
constexpr char kFocusProbe[] = R"(
const focused = () => {
  const el = document.activeElement;
  const name = el?.getAttribute('aria-label') || el?.closest('label')?.textContent ||
      el?.textContent || el?.tagName || '';
  return (el?.closest('[role=dialog]') ? '' : 'dışarıda: ') + name.replace(/\s+/g, ' ').trim();
};
const tab = (shift) => (document.activeElement || document.body).dispatchEvent(
    new KeyboardEvent('keydown', {key: 'Tab', shiftKey: shift, bubbles: true, cancelable: true}));
// The element the pointer would reach at the centre of the first element matching `selector`.
const hitAt = (selector) => {
  const box = document.querySelector(selector).getBoundingClientRect();
  return document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
};
)";

// Gives each test a signed-in app in a window of fixed size and a cloud that answers "Tamam.". The
// tests then type, click and read the page through app_, and compare that with the requests
// recorded by cloud_.
class ChatDialogs : public testing::SignedInChat {
 protected:
  void SetUp() override {
    // Registered before the base class brings up the app, so the answer is in place by the first
    // send.
    cloud_.stream("POST", kSend, CloudStream().text_delta("Tamam.").finish());
    SignedInChat::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only. Without this check the
    // resize would go on with an app that may not exist.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(app_->resize(1366, 768));
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, when app_ can still be empty.
    // The policy check needs the running page, so it comes before finish_app.
    if (!app_) return;
    testing::expect_no_policy_breach(*app_);
    finish_app();
  }

  // Runs the script with the focus helpers placed before it, so a body can call focused(), tab()
  // and hitAt(). The body must return its result; a reply without a value becomes null, which
  // fails the comparisons made with it.
  Json probe(const std::string& body) {
    return app_->evaluate(std::string(kFocusProbe) + body).value("value", Json());
  }
  // A reply without a value is not equal to true and so counts as off.
  bool masking_on() {
    return probe(
               "return document.querySelector('.masking-toggle')"
               ".getAttribute('aria-checked') === 'true';") == true;
  }
  // Flips the masking switch behind the dialog as the page's own call would.
  void flip_masking_behind() {
    // The old state is read first because the wait is for its opposite. Returning only once the
    // switch shows the new state keeps the next click on the dialog from racing with the change.
    const bool was = masking_on();
    probe("document.querySelector('.masking-toggle').click();");
    ASSERT_TRUE(app_->wait_for(std::string(".masking-toggle[aria-checked='") +
                               (was ? "false" : "true") + "']"));
  }
};

TEST_F(ChatDialogs, ThePreviewHoldsTheKeyboardAndThePointerAndGivesThemBackToTheComposer) {
  const std::string typed = kName + " (" + kTckn + ") IBAN " + kIban + " için ihtarname";
  ASSERT_TRUE(app_->type(kComposer, typed));
  ASSERT_TRUE(app_->press("Enter", kComposer));
  ASSERT_TRUE(app_->wait_for_text(kPreviewHeading));

  EXPECT_EQ(probe("return document.activeElement.matches('[role=dialog]');"), true)
      << "focus moved to the dialog";
  // closest() starts at the element itself, so each entry is true when the control or something
  // around it is inert. Dumping the selector as JSON turns it into a quoted script string,
  // whatever quotes it contains.
  EXPECT_EQ(probe("return ['#root', " + Json(kComposer).dump() +
                  ", '.composer-attach', '.masking-toggle'].map("
                  "(selector) => !!document.querySelector(selector).closest('[inert]'));"),
            Json::array({true, true, true, true}));

  // Tab and Shift+Tab go round the dialog's own controls only.
  const Json forward = probe(
      "const seen = []; for (let i = 0; i < 7; i += 1) { tab(false); seen.push(focused()); }"
      "return seen;");
  const std::string box = "Bir daha sorma (tüm sohbetlerde)";
  const std::string cancel = "Vazgeç";
  const std::string confirm = "Onayla ve gönder";
  // Seven steps over three controls make two full rounds and one more, which ends on the box.
  // Browsers do not move focus for key events made by a script, so each step here is the work of
  // the page's own handler.
  EXPECT_EQ(forward, Json::array({box, cancel, confirm, box, cancel, confirm, box}));
  // Goes on from the box, where the seventh step left the focus: backwards from the first control
  // leads to the last.
  EXPECT_EQ(probe("tab(true); return focused();"), confirm);

  // Neither the keyboard nor the pointer reaches the switch behind.
  ASSERT_TRUE(app_->press(" "));
  EXPECT_TRUE(masking_on());
  // Asks which element lies on top at the centre of each control. All three must belong to the
  // dialog's frame, even though the controls are drawn outside the panel.
  EXPECT_EQ(probe("return ['.masking-toggle', '.composer-attach', '.rail-entry']"
                  ".map((selector) => !!hitAt(selector)?.closest('.modal-frame'));"),
            Json::array({true, true, true}));
  EXPECT_TRUE(app_->shows_text(kPreviewHeading));
  EXPECT_TRUE(app_->screenshot("chat-send-preview"));

  // The box turns the preview off for every conversation and says where it comes back.
  ASSERT_TRUE(app_->click("Bir daha sorma (tüm sohbetlerde)"));
  EXPECT_TRUE(app_->wait_for_text(
      "Yeniden açmak için: Ayarlar › Gizlilik ve Maskeleme › Göndermeden önce önizleme sor"));
  EXPECT_TRUE(app_->screenshot("chat-send-preview-dont-ask"));

  // Escape gives the text and the keyboard back to the composer.
  ASSERT_TRUE(app_->press("Escape"));
  ASSERT_TRUE(app_->wait_for_text_gone(kPreviewHeading));
  // The composer has the focus again, its text is still the real one as typed and not the masked
  // form, and nothing in the page is left inert.
  EXPECT_EQ(probe("const el = document.activeElement; return [el.getAttribute('aria-label'), "
                  "el.value, !!document.querySelector('[inert]')];"),
            Json::array({"Mesaj", typed, false}));
  // Neither ticking the box nor giving up may have sent anything.
  EXPECT_TRUE(cloud_.requests_to("POST", kSend).empty());
}

// The confirm button is clicked four times. The first three times the text to send no longer
// matches the one on screen, so the dialog only shows the new form; the fourth time they agree and
// the message goes out.
TEST_F(ChatDialogs, AConfirmationSendsOnlyWhatThePreviewShowed) {
  const std::string typed =
      kName + " (" + kTckn + ") için Mavikent sitesi aidat ihtarnamesi, IBAN " + kIban;
  ASSERT_TRUE(app_->type(kComposer, typed));
  ASSERT_TRUE(app_->click("Gönder"));
  ASSERT_TRUE(app_->wait_for_text(kPreviewHeading));
  const std::string first = text_of(*app_, "[data-testid='preview-masked']").get<std::string>();
  ASSERT_EQ(first.find(kTckn), std::string::npos) << first;
  // The word has to be readable at first, or its disappearance after the dictionary entry would
  // prove nothing.
  ASSERT_NE(first.find("Mavikent"), std::string::npos) << first;

  // The dictionary grew while the preview was open: the new masked form is shown, not sent.
  const Json added = app_->invoke("dictionary_add", {{"value", "Mavikent"}, {"kind", "kurum"}});
  ASSERT_TRUE(added.contains("value")) << added.dump();
  ASSERT_TRUE(app_->click("Onayla ve gönder"));
  ASSERT_TRUE(app_->wait_for_text("mesaj gönderilmedi"));
  // Kept for later: once masking has been off and on again, the preview must come back to exactly
  // this text.
  const std::string second = text_of(*app_, "[data-testid='preview-masked']").get<std::string>();
  EXPECT_EQ(second.find("Mavikent"), std::string::npos) << second;

  // Masking turned off behind the dialog: nothing goes out, the unmasked text is shown as such.
  flip_masking_behind();
  ASSERT_TRUE(app_->click("Onayla ve gönder"));
  ASSERT_TRUE(app_->wait_for_text("Maskeleme kapalı — metin sunucuya yazdığınız hâliyle gider."));
  EXPECT_EQ(text_of(*app_, "[data-testid='preview-masked']"), typed);
  EXPECT_FALSE(app_->shows_text("Gerçek değerler ve eşleme tablosu cihazınızdan çıkmaz."));
  EXPECT_TRUE(app_->shows_text("mesaj gönderilmedi"));
  EXPECT_TRUE(cloud_.requests_to("POST", kSend).empty());
  // A confirmation that was held back leaves no conversation behind either.
  EXPECT_EQ(testing::value_of(*app_, "conversation_list"), Json::array());
  EXPECT_TRUE(app_->screenshot("chat-send-preview-changed"));

  // Back on: the masked form again; confirmed as shown, it is what the cloud gets.
  flip_masking_behind();
  ASSERT_TRUE(app_->click("Onayla ve gönder"));
  ASSERT_TRUE(app_->wait_for_text("Gerçek değerler ve eşleme tablosu cihazınızdan çıkmaz."));
  // Returning to the masked form is a change as well, measured against the unmasked text last
  // shown, so this click must not send.
  EXPECT_TRUE(cloud_.requests_to("POST", kSend).empty());
  const std::string shown = text_of(*app_, "[data-testid='preview-masked']").get<std::string>();
  // Masking the same text again gives the same placeholders; nothing is numbered anew.
  EXPECT_EQ(shown, second);
  ASSERT_TRUE(app_->click("Onayla ve gönder"));
  ASSERT_TRUE(app_->wait_for_text("Tamam."));
  ASSERT_TRUE(cloud_.wait_for_requests("POST", kSend, 1));
  const std::string body = cloud_.requests_to("POST", kSend).at(0).body;
  // The surname is searched on its own, so a name masked only in part is caught too.
  for (const std::string& real : {kTckn, kIban, std::string("Tunalı"), std::string("Mavikent")}) {
    EXPECT_EQ(body.find(real), std::string::npos) << real;
  }
  // Shows that the message did travel in this body, so the values above are missing because they
  // were masked and not because the text was.
  EXPECT_NE(body.find("[TCKN_1]"), std::string::npos) << body;
}

TEST_F(ChatDialogs, AMessageSentUnmaskedSaysSoInWhatWasSent) {
  const std::string typed = kName + " (" + kTckn + ") kira tespiti";
  // The switch is found by its label, which names its current state, so the wait below confirms
  // the change. With masking off from the start, the message goes out without a preview to
  // confirm.
  ASSERT_TRUE(app_->click("Maskeleme açık"));
  ASSERT_TRUE(app_->wait_for_text("Maskeleme kapalı"));
  ASSERT_TRUE(app_->type(kComposer, typed));
  ASSERT_TRUE(app_->click("Gönder"));
  ASSERT_TRUE(app_->wait_for_text("Tamam."));
  ASSERT_TRUE(app_->wait_for_text("Maskelemeden gönderildi"));
  // Reached by the keyboard, as the link button would be.
  probe(
      "const link = [...document.querySelectorAll('.link-button')].find("
      "(el) => el.textContent === 'Ne gönderildi?'); link.focus(); link.click();");
  ASSERT_TRUE(app_->wait_for_text("Yapay zekâya gönderilen metin"));
  EXPECT_TRUE(app_->shows_text("Bu mesaj maskelenmeden gönderildi"));
  EXPECT_TRUE(
      app_->shows_text("Bu mesajda maskelenen bir değer yok — sunucuya yazdığınız hâliyle gitti."));
  // The real values did leave the device this time, so the sentence saying otherwise must be
  // absent.
  EXPECT_FALSE(app_->shows_text("cihazınızdan çıkmadı"));
  EXPECT_EQ(text_of(*app_, "[data-testid='preview-masked']"), typed);
  // No "dışarıda: " in front, so the focused close button lies inside the dialog.
  EXPECT_EQ(probe("return focused();"), "Kapat");
  EXPECT_TRUE(app_->screenshot("chat-what-was-sent-unmasked"));
  ASSERT_TRUE(app_->press("Escape"));
  ASSERT_TRUE(app_->wait_for_text_gone("Yapay zekâya gönderilen metin"));
  // The focus returns to the link that opened the dialog. A scripted click does not move the
  // focus, which is why the link was focused explicitly before it.
  EXPECT_EQ(probe("return focused();"), "dışarıda: Ne gönderildi?");
}

TEST_F(ChatDialogs, AValueRepeatedInAnotherSpellingCountsAsMaskedInWhatWasSent) {
  // The name first as the dictionary has it, then in capitals: both leave as [KİŞİ_1].
  for (const std::string& typed :
       {kName + " kira tespiti istiyor", std::string("NEHİR TUNALI ile görüşüldü")}) {
    ASSERT_TRUE(app_->type(kComposer, typed));
    ASSERT_TRUE(app_->press("Enter", kComposer));
    ASSERT_TRUE(app_->wait_for_text(kPreviewHeading));
    ASSERT_TRUE(app_->click("Onayla ve gönder"));
    // Both waits finish this round before the next message is typed into the same composer.
    ASSERT_TRUE(app_->wait_for_text_gone(kPreviewHeading));
    ASSERT_TRUE(app_->wait_for_button("Gönder"));
  }
  ASSERT_TRUE(cloud_.wait_for_requests("POST", kSend, 2));
  // In Turkish the capital of i is İ and that of ı is I, so plain ASCII case folding would miss
  // this spelling. The placeholder keeps the number 1: the capitals are the same person, not a
  // second entry.
  EXPECT_NE(cloud_.requests_to("POST", kSend).at(1).body.find("[KİŞİ_1] ile görüşüldü"),
            std::string::npos);
  // Each message counts its own masked values, so the second says 1 although its value was already
  // known from the first.
  EXPECT_EQ(probe("return [...document.querySelectorAll('.user-message-line span')]"
                  ".map((el) => el.textContent);"),
            Json::array({"1 kişisel veri maskelenerek gönderildi",
                         "1 kişisel veri maskelenerek gönderildi"}));
  EXPECT_FALSE(app_->shows_text("Maskelemeden gönderildi"));
  EXPECT_TRUE(app_->screenshot("chat-repeat-in-capitals"));

  // Both messages carry a link with the same text; index 1 takes the one of the second message.
  probe(
      "[...document.querySelectorAll('.link-button')].filter("
      "(el) => el.textContent === 'Ne gönderildi?')[1].click();");
  ASSERT_TRUE(app_->wait_for_text("Yapay zekâya gönderilen metin"));
  EXPECT_EQ(text_of(*app_, "[data-testid='preview-masked']"), "[KİŞİ_1] ile görüşüldü");
  EXPECT_TRUE(app_->shows_text("Gerçek değerler ve eşleme tablosu cihazınızdan çıkmadı."));
  EXPECT_FALSE(app_->shows_text("maskelenmeden gönderildi"));
  EXPECT_FALSE(app_->shows_text("Bu mesajda maskelenen bir değer yok"));
  EXPECT_TRUE(app_->shows_text("1 kayıt"));
  EXPECT_TRUE(app_->screenshot("chat-what-was-sent-repeat"));
  ASSERT_TRUE(app_->click("Kapat"));
}

TEST_F(ChatDialogs, ThePreviewAndWhatWasSentNameTheFilesThatGoWithTheMessage) {
  testing::TempDir sources;
  const auto record = sources.path() / "ek-1 kira sözleşmesi.txt";
  const auto note = sources.path() / "ek-2 görüşme notu.txt";
  // The temporary stream is closed at the end of the statement, so the file is complete on disk
  // before it is chosen. This one holds personal values that must not leave; the other holds none.
  std::ofstream(record) << "Kiracı " << kName << " (" << kTckn << ") aylık kirayı ödemedi.\n";
  std::ofstream(note) << "Müvekkil ile görüşüldü; ihtarname hazırlanacak.\n";

  // The files come first: the composer opens a conversation for them.
  ASSERT_TRUE(app_->click("Dosya ekle"));
  // Answers the file chooser opened by the click with both paths at once.
  const Json chosen =
      app_->process().answer_dialog(Json{{"accept", {record.string(), note.string()}}});
  ASSERT_FALSE(chosen.contains("error")) << chosen.dump();
  ASSERT_TRUE(app_->wait_for(".file-chip.is-text-layer"));
  ASSERT_TRUE(app_->wait_for_text_gone("İşleniyor…"));
  // One finished file is enough for the first wait, so the count is taken only after the
  // processing text has gone.
  EXPECT_EQ(probe("return document.querySelectorAll('.file-chip.is-text-layer').length;"), 2);

  ASSERT_TRUE(app_->type(kComposer, "Kira alacağı için ihtarname hazırla"));
  ASSERT_TRUE(app_->press("Enter", kComposer));
  ASSERT_TRUE(app_->wait_for_text(kPreviewHeading));
  // Read while the preview is open but compared later, because the expected sentence depends on
  // the order of the files in the request.
  const Json previewed = text_of(*app_, "[data-testid='preview-files']");
  EXPECT_TRUE(app_->screenshot("chat-send-preview-files"));
  ASSERT_TRUE(app_->click("Onayla ve gönder"));
  ASSERT_TRUE(app_->wait_for_text("Tamam."));
  ASSERT_TRUE(app_->wait_for_button("Gönder"));

  // What the preview named is what went: both files, masked.
  ASSERT_TRUE(cloud_.wait_for_requests("POST", kSend, 1));
  const Json request = Json::parse(cloud_.requests_to("POST", kSend).at(0).body);
  ASSERT_TRUE(request.contains("files")) << request.dump();
  ASSERT_EQ(request["files"].size(), 2u) << request.dump();
  const std::string first = request["files"][0]["filename"];
  const std::string second = request["files"][1]["filename"];
  // Compared as a set, since either order is fine. The sentence below is then built in the order
  // of the request, so the screen has to name the files in the order they were sent.
  EXPECT_EQ(std::set<std::string>({first, second}),
            std::set<std::string>({"ek-1 kira sözleşmesi.txt", "ek-2 görüşme notu.txt"}));
  const std::string files_note =
      "sohbete bağlı şu belgelerin adları ve metinleri de maskelenerek sunucuya gider: “" + first +
      "”, “" + second + "”.";
  EXPECT_EQ(previewed, "Bu mesajla birlikte, " + files_note);
  const std::string sent = request.dump();
  EXPECT_EQ(sent.find(kTckn), std::string::npos) << sent;
  EXPECT_EQ(sent.find("Tunal"), std::string::npos) << sent;

  ASSERT_TRUE(app_->click("Ne gönderildi?"));
  ASSERT_TRUE(app_->wait_for_text("Yapay zekâya gönderilen metin"));
  EXPECT_EQ(text_of(*app_, "[data-testid='preview-files']"),
            "Bu sohbetten yapay zekâya giden her istekte, bu mesajla birlikte " + files_note);
  EXPECT_TRUE(app_->screenshot("chat-what-was-sent-files"));
  ASSERT_TRUE(app_->click("Kapat"));
}

TEST_F(ChatDialogs, TheDeleteDialogCoversTheWholeWindow) {
  // With masking off no preview comes between the click and the answer.
  ASSERT_TRUE(app_->click("Maskeleme açık"));
  ASSERT_TRUE(app_->type(kComposer, "Kira tespit davası"));
  ASSERT_TRUE(app_->click("Gönder"));
  ASSERT_TRUE(app_->wait_for_text("Tamam."));
  // The label of the menu button contains the conversation's title, which here is the text of its
  // first message.
  const std::string more = "Kira tespit davası için işlemler";
  ASSERT_TRUE(app_->click(more));
  ASSERT_TRUE(app_->click("Sil"));
  ASSERT_TRUE(app_->wait_for_text("Sohbet silinsin mi?"));

  // Each box comes back as x, y, width and height, rounded to whole pixels; the checks below pick
  // them by index.
  const Json geometry = probe(R"(
const box = (el) => { const r = el.getBoundingClientRect();
  return [Math.round(r.x), Math.round(r.y), Math.round(r.width), Math.round(r.height)]; };
return {window: [innerWidth, innerHeight], backdrop: box(document.querySelector('.modal-backdrop')),
        panel: box(document.querySelector('.modal-panel')),
        column: box(document.querySelector('.chat-list')), focus: focused(),
        rootInert: document.getElementById('root').hasAttribute('inert')};)");
  EXPECT_EQ(geometry["window"], Json::array({1366, 768}));
  EXPECT_EQ(geometry["backdrop"], Json::array({0, 0, 1366, 768}));
  ASSERT_EQ(geometry["panel"].size(), 4u);
  EXPECT_EQ(geometry["panel"][2], 440);
  // Centred in the window means (1366 - 440) / 2 = 463; the pixel of tolerance allows for
  // rounding.
  EXPECT_NEAR(geometry["panel"][0].get<int>(), (1366 - 440) / 2, 1);
  EXPECT_GT(geometry["panel"][0].get<int>(),
            geometry["column"][0].get<int>() + geometry["column"][2].get<int>())
      << "the panel stands right of the 288 px column, centred in the window";
  // The focus starts on the button that gives up, so pressing Enter at once does not delete.
  EXPECT_EQ(geometry["focus"], "Vazgeç");
  EXPECT_EQ(geometry["rootInert"], true);
  EXPECT_TRUE(app_->screenshot("chat-delete-dialog"));

  // A click outside the column (on the rail's "Klasör") meets the backdrop: the dialog closes
  // and the page behind does not move.
  const Json clicked = probe(R"(
const klasor = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Klasör');
const r = klasor.getBoundingClientRect();
const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
const inFrame = !!hit.closest('.modal-frame');
hit.click();
return inFrame;)");
  // The click went to the element found at that point, as a mouse click would, and that element
  // belongs to the dialog's layer and not to the rail button beneath.
  EXPECT_EQ(clicked, true);
  ASSERT_TRUE(app_->wait_for_text_gone("Sohbet silinsin mi?"));
  EXPECT_EQ(text_of(*app_, ".rail-entry-current"), "Sohbet");
  // Closing by the backdrop returns the focus to the menu button of the conversation, outside any
  // dialog.
  EXPECT_EQ(probe("return focused();"), "dışarıda: " + more);

  // Escape gives it up; "Kalıcı olarak sil" deletes.
  ASSERT_TRUE(app_->click(more));
  ASSERT_TRUE(app_->click("Sil"));
  ASSERT_TRUE(app_->wait_for_text("Sohbet silinsin mi?"));
  ASSERT_TRUE(app_->press("Escape"));
  ASSERT_TRUE(app_->wait_for_text_gone("Sohbet silinsin mi?"));
  // Finding this button again also shows that Escape left the conversation in the list.
  ASSERT_TRUE(app_->click(more));
  ASSERT_TRUE(app_->click("Sil"));
  ASSERT_TRUE(app_->click("Kalıcı olarak sil"));
  // The deleted conversation was the only one, so the list falls back to its empty message.
  ASSERT_TRUE(app_->wait_for_text("Henüz sohbet yok."));
}

}  // namespace
}  // namespace mirvak
