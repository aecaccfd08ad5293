// The folder and document views on the real application: imports read in the background,
// the chat about unattached files, and a document edited, saved and exported.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "documents/fixtures.h"
#include "platform/clock.h"
#include "platform/secret.h"
#include "support/app_world.h"
#include "support/running_app.h"
#include "support/temp_dir.h"
#include "vault/key/recovery_key.h"
#include "vault/stores/documents_store.h"
#include "vault/vault.h"

namespace mirvak {
namespace {

using testing::AppWorld;
using testing::RunningApp;

// A key-chain vault made through the core; its recovery phrase.
std::string create_vault(AppWorld& world) {
  auto app = world.start();
  const Json created = value_of(*app, "vault_create", Json{{"password", nullptr}});
  std::string phrase;
  for (const auto& word : created["recoveryPhrase"]) {
    phrase += (phrase.empty() ? "" : " ") + word.get<std::string>();
  }
  EXPECT_EQ(app->finish(), 0);
  return phrase;
}

struct SeedDocument {
  std::string title;
  std::string content;
};

// A conversation titled `conversation` holding `documents`, as replies would have stored them
// (written with the vault's own key); the document ids in order.
std::vector<std::string> seed_documents(AppWorld& world, const std::string& phrase,
                                        const std::string& conversation,
                                        const std::vector<SeedDocument>& documents) {
  auto app = world.start();
  EXPECT_TRUE(app->wait_for_text("KASA AÇIK"));
  const Json id = value_of(*app, "conversation_create", Json{{"title", conversation}});
  EXPECT_EQ(app->finish(), 0);
  auto key = key_from_recovery_phrase(Secret::copy_of(phrase));
  EXPECT_TRUE(key.has_value());
  auto vault = Vault::open_existing(world.data_dir() / "vault.db", *key);
  EXPECT_TRUE(vault.has_value()) << app_error_message(vault.error());
  std::vector<std::string> ids;
  const std::string conversation_id = id.get<std::string>();
  for (const auto& document : documents) {
    const auto made = create_document(
        *vault, system_clock(),
        NewDocument{conversation_id, std::nullopt, document.title, document.content, std::nullopt});
    EXPECT_TRUE(made.has_value()) << app_error_message(made.error());
    ids.push_back(made.has_value() ? *made : std::string());
  }
  return ids;
}

// Clicks the entry of the "Belge" list titled `title`.
::testing::AssertionResult open_entry(RunningApp& app, const std::string& title) {
  const Json clicked = app.evaluate(
      "const entry = [...document.querySelectorAll('.doc-entry-main')].find((b) =>"
      "  b.querySelector('.doc-entry-title').textContent === " +
      Json(title).dump() +
      ");"
      "if (!entry) return false; entry.click(); return true;");
  if (clicked.value("value", false)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no entry " << title << ": " << clicked.dump();
}

// The "Kaydet" of the unsaved-edits dialog (the pane behind it has one too).
const char* const kSaveInDialog = ".modal-panel .btn-primary";

// The stored text of document `id`.
std::string stored_content(RunningApp& app, const std::string& id) {
  return value_of(app, "document_get", Json{{"id", id}})["content"].get<std::string>();
}

// What has the keyboard's focus: "body", or the control's accessible label or text.
std::string focused(RunningApp& app) {
  return app
      .evaluate(
          "const el = document.activeElement;"
          "if (!el || el === document.body) return 'body';"
          "return el.getAttribute('aria-label') || el.textContent.replace(/\\s+/g, ' ').trim();")
      .value("value", std::string("?"));
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(FolderView, ImportsSeveralFilesInOneDialogAndShowsHowEachWasRead) {
  AppWorld world;
  create_vault(world);
  testing::TempDir sources;
  // The dialog hands the files over in name order. The long file comes first: while it is
  // read the short note waits in line, so "İşleniyor…" shows.
  const auto record = sources.path() / "ek-1 dava dosyası.txt";
  {
    std::ofstream out(record, std::ios::binary);
    for (int line = 0; line < 120000; ++line) {
      out << line << ". Davacı vekili, kira bedelinin emsal kiralara göre tespitini istemiştir.\n";
    }
  }
  const auto note = sources.path() / "ek-2 not.txt";
  write_text(note, "Müvekkil görüşmesi: kira artışı itirazı hazırlanacak.\n");
  const auto broken = sources.path() / "ek-3 bozuk.pdf";
  write_text(broken, "%PDF-1.7\nbu bir PDF değil\n");
  const auto petition = sources.path() / "ek-4 dilekce.pdf";
  testing::write_file(petition,
                      testing::make_pdf({testing::text_page({"Sulh Hukuk Mahkemesine"})}));

  auto app = world.start();
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  ASSERT_TRUE(app->click("Klasör"));
  ASSERT_TRUE(app->wait_for_text("Kasada henüz belge yok"));
  EXPECT_TRUE(app->screenshot("folder-empty"));
  // Every reading state the rows pass through, as the page drew them.
  ASSERT_FALSE(app->evaluate(R"(
      window.seenStates = new Set();
      const note = () => document.querySelectorAll('.folder-row').forEach((row) =>
          window.seenStates.add(row.cells[0].textContent + ' ' + row.cells[2].textContent));
      new MutationObserver(note).observe(document.body, {subtree: true, childList: true,
                                                         characterData: true});
      return true;)")
                   .contains("error"));

  ASSERT_TRUE(app->click("Dosya ekle"));
  const Json chosen = app->process().answer_dialog(
      Json{{"accept", {record.string(), note.string(), broken.string(), petition.string()}}});
  ASSERT_FALSE(chosen.contains("error")) << chosen.dump();
  ASSERT_TRUE(app->wait_for_text("İşleniyor…"));
  EXPECT_TRUE(app->screenshot("folder-importing"));

  // The "files-changed" events bring the final states without any further action.
  ASSERT_TRUE(app->wait_for_text("Metin katmanı"));
  ASSERT_TRUE(app->wait_for_text("Okunamadı"));
  ASSERT_TRUE(app->wait_for_text_gone("İşleniyor…"));
  const Json seen = app->evaluate("return [...window.seenStates];").value("value", Json());
  const auto saw = [&](const std::string& state) {
    return std::find(seen.begin(), seen.end(), Json(state)) != seen.end();
  };
  EXPECT_TRUE(saw("ek-2 not.txt İşleniyor…")) << seen.dump();
  EXPECT_TRUE(saw("ek-2 not.txt Metin katmanı")) << seen.dump();
  EXPECT_TRUE(saw("ek-4 dilekce.pdf Metin katmanı")) << seen.dump();
  EXPECT_EQ(text_of(*app, ".file-status-failed + .link-button"), "Yeniden dene");
  // The core's reason for the failure is the tooltip of "Okunamadı".
  const Json reason = app->evaluate("return document.querySelector('.file-status-failed').title;")
                          .value("value", Json());
  EXPECT_FALSE(reason.get<std::string>().empty());
  EXPECT_TRUE(app->screenshot("folder-read"));
  expect_no_policy_breach(*app);

  // A retry puts the file back in line; it fails again the same way.
  ASSERT_TRUE(app->click("Yeniden dene"));
  ASSERT_TRUE(app->wait_for_text("Okunamadı"));

  // A deletion asks first, then the row goes.
  ASSERT_TRUE(app->click("ek-3 bozuk.pdf dosyasını sil"));
  ASSERT_TRUE(app->wait_for_text("Belge silinsin mi?"));
  EXPECT_TRUE(app->screenshot("folder-delete-dialog"));
  ASSERT_TRUE(app->click("Kalıcı olarak sil"));
  ASSERT_TRUE(app->wait_for_text_gone("ek-3 bozuk.pdf"));
  EXPECT_EQ(value_of(*app, "files_list", Json{{"conversationId", nullptr}}).size(), 3u);

  // The two read files start a conversation of their own and the chat comes forward.
  ASSERT_TRUE(app->click("Bu dosyalarla sohbet et"));
  ASSERT_TRUE(app->wait_for_text_gone("Bu dosyalarla sohbet et"));
  // The chat shows the three as the files of its composer.
  ASSERT_TRUE(app->wait_for("ul[aria-label='Sohbete bağlı belgeler']"));
  EXPECT_EQ(text_of(*app, ".rail [aria-current='page']"), "Sohbet");
  const Json conversations = value_of(*app, "conversation_list");
  ASSERT_EQ(conversations.size(), 1u) << conversations.dump();
  EXPECT_EQ(conversations[0]["title"], "3 belge üzerine sohbet");
  const Json files = value_of(*app, "files_list", Json{{"conversationId", nullptr}});
  for (const auto& file : files) EXPECT_EQ(file["conversationId"], conversations[0]["id"]);
  const Json chips = app->evaluate(
                            "return [...document.querySelectorAll('.file-chip-name')]"
                            ".map((chip) => chip.textContent).sort();")
                         .value("value", Json());
  EXPECT_EQ(chips, (Json{"ek-1 dava dosyası.txt", "ek-2 not.txt", "ek-4 dilekce.pdf"}));
  EXPECT_TRUE(app->screenshot("chat-with-files"));
  // With every file attached, the action is no longer offered.
  ASSERT_TRUE(app->click("Klasör"));
  ASSERT_TRUE(app->wait_for_text("ek-4 dilekce.pdf"));
  EXPECT_EQ(app->button_state("Bu dosyalarla sohbet et"), "absent");
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

TEST(DocumentsView, ADocumentIsEditedSavedAndExportedAsWordAndUdf) {
  AppWorld world;
  const std::string phrase = create_vault(world);
  // A document as a reply would have stored it, written with the vault's own key.
  {
    auto app = world.start();
    ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
    const Json id = value_of(*app, "conversation_create", Json{{"title", "Kira tespit davası"}});
    ASSERT_EQ(app->finish(), 0);
    auto key = key_from_recovery_phrase(Secret::copy_of(phrase));
    ASSERT_TRUE(key.has_value());
    auto vault = Vault::open_existing(world.data_dir() / "vault.db", *key);
    ASSERT_TRUE(vault.has_value()) << app_error_message(vault.error());
    const std::string conversation = id.get<std::string>();
    const auto made = create_document(
        *vault, system_clock(),
        NewDocument{conversation, std::nullopt, "Kira tespit dilekçesi",
                    "İSTANBUL ANADOLU NÖBETÇİ SULH HUKUK MAHKEMESİ'NE\n\nDAVACI: Ayşe Yılmaz\n"
                    "DAVALI: Mehmet Kaya\n\nKONU: Kira bedelinin tespiti.",
                    std::nullopt});
    ASSERT_TRUE(made.has_value()) << app_error_message(made.error());
  }

  testing::TempDir exports;
  auto app = world.start();
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  ASSERT_TRUE(app->click("Belge"));
  ASSERT_TRUE(app->wait_for_text("Soldan bir belge seçin."));
  ASSERT_TRUE(app->wait_for_text("Kira tespit davası ·"));
  ASSERT_TRUE(app->click_element(".doc-entry-main"));
  ASSERT_TRUE(app->wait_for_text("DAVACI: Ayşe Yılmaz"));
  EXPECT_TRUE(app->wait_for_text("Gerçek adlarla görüntüleniyor — bu hâli cihazdan çıkmaz"));
  EXPECT_TRUE(app->screenshot("document-open"));

  // An empty title is refused by the core: the pane stays in editing with the edits kept.
  ASSERT_TRUE(app->click("Düzenle"));
  EXPECT_EQ(app->button_state("Word"), "absent");
  ASSERT_TRUE(app->type("textarea[aria-label='Belge metni']",
                        "İSTANBUL ANADOLU NÖBETÇİ SULH HUKUK MAHKEMESİ'NE\n\nDAVACI: Ayşe Yılmaz\n"
                        "DAVALI: Mehmet Kaya\n\nKONU: Kira bedelinin tespiti.\nTANIK: Can Demir"));
  ASSERT_TRUE(app->type("input[aria-label='Belge adı']", "   "));
  ASSERT_TRUE(app->click("Kaydet"));
  ASSERT_TRUE(app->wait_for("[role=alert]"));
  EXPECT_EQ(text_of(*app, "[role=alert]"), "belge adı boş olamaz");
  EXPECT_EQ(app->evaluate("return document.querySelector('textarea').value.endsWith('Can Demir');")
                .value("value", Json()),
            true);
  EXPECT_TRUE(app->screenshot("document-save-refused"));

  ASSERT_TRUE(app->type("input[aria-label='Belge adı']", "Kira tespit dilekçesi (son)"));
  ASSERT_TRUE(app->click("Kaydet"));
  ASSERT_TRUE(app->wait_for_text("TANIK: Can Demir"));
  ASSERT_TRUE(app->wait_for("button[aria-label='Kira tespit dilekçesi (son) belgesini sil']"));
  EXPECT_EQ(app->button_state("Kaydet"), "absent");
  const Json listed = value_of(*app, "documents_list", Json{{"conversationId", nullptr}});
  ASSERT_EQ(listed.size(), 1u);
  const Json stored = value_of(*app, "document_get", Json{{"id", listed[0]["id"]}});
  EXPECT_EQ(stored["title"], "Kira tespit dilekçesi (son)");
  EXPECT_TRUE(stored["content"].get<std::string>().ends_with("TANIK: Can Demir"));

  // Each export goes through the save dialog; the page shows where the file went.
  const auto word = exports.path() / "Kira tespit dilekçesi.docx";
  ASSERT_TRUE(app->click("Word"));
  ASSERT_FALSE(app->process().answer_dialog(Json{{"accept", {word.string()}}}).contains("error"));
  ASSERT_TRUE(app->wait_for_text("Kaydedildi: " + word.string()));
  EXPECT_TRUE(app->screenshot("document-exported"));
  const auto udf = exports.path() / "Kira tespit dilekçesi.udf";
  ASSERT_TRUE(app->click("UDF"));
  ASSERT_FALSE(app->process().answer_dialog(Json{{"accept", {udf.string()}}}).contains("error"));
  ASSERT_TRUE(app->wait_for_text("Kaydedildi: " + udf.string()));
  for (const auto& written : {word, udf}) {
    // Both formats are ZIP packages.
    const auto bytes = testing::read_file(written);
    ASSERT_GT(bytes.size(), 4u) << written;
    EXPECT_EQ(bytes[0], 'P');
    EXPECT_EQ(bytes[1], 'K');
  }
  // A cancelled dialog leaves the last notice as it was.
  ASSERT_TRUE(app->click("Word"));
  ASSERT_FALSE(app->process().answer_dialog(Json{{"cancel", true}}).contains("error"));
  EXPECT_TRUE(app->wait_for_text("Kaydedildi: " + udf.string()));

  ASSERT_TRUE(app->click("Kira tespit dilekçesi (son) belgesini sil"));
  ASSERT_TRUE(app->click("Kalıcı olarak sil"));
  ASSERT_TRUE(app->wait_for_text("Henüz belge yok."));
  EXPECT_TRUE(app->shows_text("Soldan bir belge seçin."));
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

const std::string kPetition = "SULH HUKUK MAHKEMESİ'NE\n\nDAVACI: Ayşe Yılmaz";
const std::string kWarning = "Muhatap: Mehmet Kaya\n\nKira bedelinin ödenmesi ihtarıdır.";
const std::string kEditor = "textarea[aria-label='Belge metni']";

TEST(DocumentsView, UnsavedEditsAreNeverLostWithoutAWordAndGoOnlyIntoTheirOwnDocument) {
  AppWorld world;
  const std::string phrase = create_vault(world);
  const auto ids = seed_documents(world, phrase, "Kira tespit davası",
                                  {{"Kira tespit dilekçesi", kPetition}, {"İhtarname", kWarning}});
  ASSERT_EQ(ids.size(), 2u);
  auto app = world.start();
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  ASSERT_TRUE(app->click("Belge"));
  ASSERT_TRUE(app->wait_for_text("Kira tespit davası ·"));
  ASSERT_TRUE(open_entry(*app, "Kira tespit dilekçesi"));
  ASSERT_TRUE(app->wait_for_text("DAVACI: Ayşe Yılmaz"));

  // Edits left unchanged go without a question.
  ASSERT_TRUE(app->click("Düzenle"));
  ASSERT_TRUE(app->click("Karar"));
  ASSERT_TRUE(app->wait_for_text_gone("Gerçek adlarla görüntüleniyor"));
  EXPECT_FALSE(app->shows_text("Değişiklikler kaydedilsin mi?"));
  ASSERT_TRUE(app->click("Belge"));
  ASSERT_TRUE(app->wait_for_button("Düzenle"));

  // Leaving by the rail asks. From the keyboard: focus starts on "Kaydet", Escape stays, and
  // focus goes back to the rail entry that asked.
  ASSERT_TRUE(app->click("Düzenle"));
  ASSERT_TRUE(app->type(kEditor, kPetition + "\nTANIK: Can Demir"));
  ASSERT_TRUE(app->evaluate("[...document.querySelectorAll('.rail-entry')]"
                            ".find((b) => b.textContent === 'Karar').focus(); return true;")
                  .contains("value"));
  ASSERT_TRUE(app->press_key("Return"));
  ASSERT_TRUE(app->wait_for_text("Değişiklikler kaydedilsin mi?"));
  EXPECT_TRUE(
      app->shows_text("“Kira tespit dilekçesi” belgesinde kaydedilmemiş değişiklikler var."));
  EXPECT_EQ(focused(*app), "Kaydet");
  EXPECT_TRUE(app->screenshot("document-unsaved-leave"));
  ASSERT_TRUE(app->press_key("Escape"));
  ASSERT_TRUE(app->wait_for_text_gone("Değişiklikler kaydedilsin mi?"));
  EXPECT_EQ(focused(*app), "Karar");
  EXPECT_EQ(text_of(*app, ".rail [aria-current='page']"), "Belge");
  EXPECT_EQ(app->evaluate("return document.querySelector(\"" + kEditor + "\").value;")
                .value("value", Json()),
            kPetition + "\nTANIK: Can Demir");

  // "Burada kal" stays too; "Kaydetme" leaves and drops the edits.
  ASSERT_TRUE(app->click("Takvim"));
  ASSERT_TRUE(app->click("Burada kal"));
  ASSERT_TRUE(app->wait_for_text_gone("Değişiklikler kaydedilsin mi?"));
  EXPECT_EQ(text_of(*app, ".rail [aria-current='page']"), "Belge");
  ASSERT_TRUE(app->click("Takvim"));
  ASSERT_TRUE(app->click("Kaydetme"));
  ASSERT_TRUE(app->wait_for_text_gone("Değişiklikler kaydedilsin mi?"));
  EXPECT_EQ(text_of(*app, ".rail [aria-current='page']"), "Takvim");
  EXPECT_EQ(stored_content(*app, ids[0]), kPetition);
  ASSERT_TRUE(app->click("Belge"));
  ASSERT_TRUE(app->wait_for_button("Düzenle"));
  EXPECT_FALSE(app->shows_text("TANIK: Can Demir"));

  // Opening another document asks; "Kaydet" stores the edits in the document they were made
  // in, then opens the other one untouched.
  ASSERT_TRUE(app->click("Düzenle"));
  ASSERT_TRUE(app->type(kEditor, kPetition + "\nTANIK: Can Demir"));
  ASSERT_TRUE(app->wait_for_text("Kira tespit davası ·"));
  ASSERT_TRUE(open_entry(*app, "İhtarname"));
  ASSERT_TRUE(app->wait_for_text("Değişiklikler kaydedilsin mi?"));
  ASSERT_TRUE(app->click_element(kSaveInDialog));
  ASSERT_TRUE(app->wait_for_text("Kira bedelinin ödenmesi ihtarıdır."));
  EXPECT_FALSE(app->shows_text("Değişiklikler kaydedilsin mi?"));
  EXPECT_EQ(stored_content(*app, ids[0]), kPetition + "\nTANIK: Can Demir");
  EXPECT_EQ(stored_content(*app, ids[1]), kWarning);

  // A refused save keeps the dialog and says why; the edits stay until the user decides.
  ASSERT_TRUE(app->click("Düzenle"));
  ASSERT_TRUE(app->type("input[aria-label='Belge adı']", " "));
  ASSERT_TRUE(app->type(kEditor, kWarning + " Son gün 30 Eylül."));
  ASSERT_TRUE(app->click("Klasör"));
  ASSERT_TRUE(app->click_element(kSaveInDialog));
  ASSERT_TRUE(app->wait_for_text("Kaydedilemedi: belge adı boş olamaz"));
  EXPECT_TRUE(app->screenshot("document-unsaved-refused"));
  ASSERT_TRUE(app->click("Burada kal"));
  ASSERT_TRUE(app->type("input[aria-label='Belge adı']", "İhtarname"));

  // Locking from the account menu asks as well; saved, the vault locks.
  ASSERT_TRUE(app->click("Hesap menüsü"));
  ASSERT_TRUE(app->click("Kasayı kilitle"));
  ASSERT_TRUE(app->wait_for_text("Kasa kilitlenmeden önce kaydedin ya da bırakın."));
  ASSERT_TRUE(app->click_element(kSaveInDialog));
  ASSERT_TRUE(app->wait_for_text("Kasa kilitli"));
  ASSERT_TRUE(app->click("Kasayı aç"));
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  EXPECT_EQ(stored_content(*app, ids[1]), kWarning + " Son gün 30 Eylül.");
  EXPECT_EQ(stored_content(*app, ids[0]), kPetition + "\nTANIK: Can Demir");
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

TEST(DocumentsView, TheIdleLockSavesAnEditIntoItsOwnDocumentAndSaysSoAfterTheUnlock) {
  AppWorld world;
  const std::string phrase = create_vault(world);
  const auto ids = seed_documents(world, phrase, "Kira tespit davası",
                                  {{"Kira tespit dilekçesi", kPetition}, {"İhtarname", kWarning}});
  ASSERT_EQ(ids.size(), 2u);
  {
    auto app = world.start();
    ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
    value_of(*app, "vault_set_auto_lock", Json{{"minutes", 1}});
    ASSERT_EQ(app->finish(), 0);
  }
  auto app = world.start();
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  ASSERT_TRUE(app->click("Belge"));
  ASSERT_TRUE(app->wait_for_text("Kira tespit davası ·"));
  ASSERT_TRUE(open_entry(*app, "İhtarname"));
  ASSERT_TRUE(app->wait_for_text("Kira bedelinin ödenmesi ihtarıdır."));
  ASSERT_TRUE(app->click("Düzenle"));
  ASSERT_TRUE(app->type(kEditor, kWarning + "\nSon gün: 30 Eylül."));
  ASSERT_TRUE(app->type("input[aria-label='Belge adı']", "İhtarname (son)"));

  // A minute without input locks the vault; the edit is saved first.
  bool locked = false;
  for (int wait = 0; wait < 4 && !locked; ++wait) locked = app->wait_for_text("Kasa kilitli");
  ASSERT_TRUE(locked);
  ASSERT_TRUE(app->click("Kasayı aç"));
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  ASSERT_TRUE(app->wait_for_text(
      "Kasa kilitlenmeden önce “İhtarname (son)” belgesindeki değişiklikler kaydedildi."));
  EXPECT_TRUE(app->screenshot("document-saved-at-idle-lock"));
  const Json stored = value_of(*app, "document_get", Json{{"id", ids[1]}});
  EXPECT_EQ(stored["title"], "İhtarname (son)");
  EXPECT_EQ(stored["content"], kWarning + "\nSon gün: 30 Eylül.");
  EXPECT_EQ(stored_content(*app, ids[0]), kPetition);
  ASSERT_TRUE(app->click("Bildirimi kapat"));
  ASSERT_TRUE(app->wait_for_text_gone("Kasa kilitlenmeden önce"));
  expect_no_policy_breach(*app);
  EXPECT_EQ(app->finish(), 0);
}

TEST(DocumentsView, ADeletedConversationsDocumentsSaySoAtOnce) {
  AppWorld world;
  const std::string phrase = create_vault(world);
  seed_documents(world, phrase, "Kira tespit davası", {{"Kira tespit dilekçesi", kPetition}});
  auto app = world.start();
  ASSERT_TRUE(app->wait_for_text("KASA AÇIK"));
  ASSERT_TRUE(app->click("Belge"));
  ASSERT_TRUE(app->wait_for_text("Kira tespit davası ·"));
  ASSERT_TRUE(app->click("Sohbet"));
  ASSERT_TRUE(app->click("Kira tespit davası için işlemler"));
  ASSERT_TRUE(app->click("Sil"));
  ASSERT_TRUE(app->click("Kalıcı olarak sil"));
  ASSERT_TRUE(app->wait_for_text_gone("Sohbet silinsin mi?"));
  ASSERT_TRUE(app->click("Belge"));
  ASSERT_TRUE(app->wait_for_text("Sohbet silinmiş ·"));
  EXPECT_FALSE(app->shows_text("Kira tespit davası"));
  EXPECT_TRUE(app->screenshot("documents-conversation-deleted"));
  EXPECT_EQ(app->finish(), 0);
}

}  // namespace
}  // namespace mirvak
