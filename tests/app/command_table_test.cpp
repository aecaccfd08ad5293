/*
 * Checks the commands the page may call, first as a list and then by running them through a
 * dispatcher on top of real application state. One test compares the table with the list below in
 * both directions. The other two share a fixture that puts a temporary directory, a fake shell and
 * a fake cloud around the state, so that a call travels from the dispatcher to the command and
 * comes back as JSON. One tries vault commands on a closed vault; the other takes a single vault
 * from creation to destruction and restore. Steps build on earlier ones, so their order matters.
 */
#include "app/command_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "account/session_token.h"
#include "commands/dispatch.h"
#include "commands/extraction_job.h"
#include "support/dispatch_call.h"
#include "support/fake_cloud.h"
#include "support/fake_shell.h"
#include "support/faulty_credential_store.h"
#include "support/recording_responder.h"
#include "support/temp_dir.h"

namespace mirvak {
namespace {

using testing::CloudAnswer;
using testing::RecordingResponder;

// Refusals are compared whole with this text, so a change of wording in the commands has to be
// made here too.
constexpr const char* kLocked = "Kasa kilitli. Önce kasayı açın.";

// Every command the page may call, with where it runs.
struct Listed {
  const char* name;
  Runs runs;
};
// A new command needs a row here with the right Runs value, and the count in the first test must
// grow with it. The Task rows include those that show a file dialog in the long walk below
// (vault_backup, vault_restore, files_add) and those that get an answer from the fake cloud there.
constexpr Listed kAllCommands[] = {
    {"vault_status", Runs::EventLoop},
    {"vault_create", Runs::EventLoop},
    {"vault_unlock", Runs::EventLoop},
    {"vault_unlock_with_password", Runs::EventLoop},
    {"vault_unlock_with_recovery_phrase", Runs::EventLoop},
    {"vault_lock", Runs::EventLoop},
    {"vault_prefs_get", Runs::EventLoop},
    {"vault_set_auto_lock", Runs::EventLoop},
    {"vault_set_password", Runs::EventLoop},
    {"vault_remove_password", Runs::EventLoop},
    {"vault_backup", Runs::Task},
    {"vault_restore", Runs::Task},
    {"vault_destroy", Runs::EventLoop},
    {"vault_discard_restored", Runs::EventLoop},
    {"vault_reveal", Runs::EventLoop},
    {"conversation_list", Runs::EventLoop},
    {"conversation_create", Runs::EventLoop},
    {"conversation_rename", Runs::EventLoop},
    {"conversation_delete", Runs::EventLoop},
    {"message_list", Runs::EventLoop},
    {"message_append", Runs::EventLoop},
    {"masking_settings_get", Runs::EventLoop},
    {"masking_settings_set", Runs::EventLoop},
    {"dictionary_list", Runs::EventLoop},
    {"dictionary_add", Runs::EventLoop},
    {"dictionary_remove", Runs::EventLoop},
    {"masking_preview", Runs::EventLoop},
    {"masking_commit", Runs::EventLoop},
    {"masking_unmask", Runs::EventLoop},
    {"mapping_table", Runs::EventLoop},
    {"files_add", Runs::Task},
    {"files_list", Runs::EventLoop},
    {"file_attach", Runs::EventLoop},
    {"file_delete", Runs::EventLoop},
    {"file_retry", Runs::EventLoop},
    {"file_text", Runs::EventLoop},
    {"documents_list", Runs::EventLoop},
    {"document_get", Runs::EventLoop},
    {"document_update", Runs::EventLoop},
    {"document_delete", Runs::EventLoop},
    {"document_export", Runs::Task},
    {"account_status", Runs::Task},
    {"account_login_begin", Runs::Task},
    {"account_login_wait", Runs::Task},
    {"account_login_cancel", Runs::EventLoop},
    {"account_open_login_page", Runs::EventLoop},
    {"account_logout", Runs::EventLoop},
    {"open_web", Runs::EventLoop},
    {"chat_status", Runs::Task},
    {"chat_reply", Runs::Task},
    {"chat_cancel", Runs::EventLoop},
    {"cloud_summary", Runs::EventLoop},
    {"cloud_send", Runs::Task},
    {"calendar_events", Runs::Task},
    {"calendar_save", Runs::Task},
    {"calendar_delete", Runs::Task},
    {"decisions_search", Runs::Task},
    {"decision_detail", Runs::Task},
};

// The loop proves that each listed name is served with its expected Runs value. The last line
// proves the reverse, that the table holds no name outside the list; without it a command added
// only to the table would go unnoticed.
TEST(CommandTable, ServesEveryCommandByItsExactNameAndNothingElse) {
  const CommandTable table = build_command_table();
  std::set<std::string> listed;
  for (const auto& command : kAllCommands) {
    SCOPED_TRACE(command.name);
    listed.insert(command.name);
    const Command* found = table.find(command.name);
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->runs, command.runs);
  }
  // The set drops duplicates, so 58 rows with one name entered twice would give 57 here and fail.
  EXPECT_EQ(listed.size(), 58u);
  for (const auto& name : table.names()) EXPECT_TRUE(listed.contains(name)) << name;
}

class CommandWalk : public ::testing::Test {
 protected:
  // Members are built in the order of their declarations. temp_ comes early because state_ takes
  // its data directory from it, and table_ and shell_ exist before dispatcher_ is given them.
  // Moving a declaration below its user would hand over an object that is not constructed yet.
  CommandWalk()
      : table_(build_command_table()),
        state_(temp_.path() / "data", system_clock(), platform_credential_store()),
        credentials_(platform_credential_store()),
        dispatcher_(table_, shell_.handle()) {
    std::filesystem::create_directories(state_.data_dir);
    // state_ starts out with the platform store and is then pointed at credentials_, which is
    // built over that same store. The end-to-end walk writes its session token through this
    // object, and the commands find it there.
    state_.credentials = &credentials_;
    state_.cloud.urls = cloud_.urls();
    dispatcher_.set_state(&state_);
  }
  // Background extraction works on state_, so it has to finish before the members go away. A
  // destructor's body runs before the members are destroyed, which makes this the last moment to
  // wait.
  ~CommandWalk() override { wait_for_extractions_idle(state_); }

  RecordingResponder::Answer call(const std::string& name, const Json& arguments) {
    return testing::dispatch_and_wait(dispatcher_, name, arguments);
  }

  // Expects success and returns the parsed result. An empty answer becomes a null Json, so
  // commands without a result are compared with Json(). The expectation is not fatal: after a
  // refusal the test goes on with the refusal's JSON as its value, so the first reported failure
  // is the one to read.
  Json resolved(const std::string& name, const Json& arguments = Json::object()) {
    const auto answer = call(name, arguments);
    EXPECT_TRUE(answer.resolved) << name << " " << arguments.dump() << " -> " << answer.json;
    return answer.json.empty() ? Json() : Json::parse(answer.json);
  }

  // The mirror of resolved(): expects a refusal and returns its message. The refusal must be a
  // JSON string, since get<std::string>() throws on another type. An empty answer gives an empty
  // string, which matches none of the expected messages.
  std::string refusal(const std::string& name, const Json& arguments = Json::object()) {
    const auto answer = call(name, arguments);
    EXPECT_FALSE(answer.resolved) << name << " -> " << answer.json;
    return answer.json.empty() ? "" : Json::parse(answer.json).get<std::string>();
  }

  // Declared first and therefore destroyed last, so the directory outlives the state that keeps
  // its files there.
  testing::TempDir temp_;
  testing::FakeShell shell_;
  testing::FakeCloud cloud_;
  CommandTable table_;
  AppState state_;
  testing::FaultyCredentialStore credentials_;
  Dispatcher dispatcher_;
};

// Makes the same calls twice, first with no vault on disk and then against a locked vault that
// holds data. The data is chosen so that a call which took effect despite its refusal would show
// in the checks after unlocking.
TEST_F(CommandWalk, EveryVaultCommandAnswersTheLockedMessageAndChangesNothing) {
  // The calls are rebuilt for each phase because the id differs: made up in the first, a real
  // conversation in the second. With the real id, a refused conversation command cannot be
  // explained by a conversation that does not exist.
  const auto refuse_all = [&](const std::string& phase, const std::string& id) {
    const Json request = {{"conversationId", id}, {"text", "Ahmet Yılmaz"}};
    const std::pair<const char*, Json> calls[] = {
        {"vault_prefs_get", Json::object()},
        {"vault_set_auto_lock", {{"minutes", 5}}},
        {"vault_set_password", {{"current", nullptr}, {"newPassword", "parola-1234"}}},
        {"vault_remove_password", {{"current", "parola-1234"}}},
        {"vault_backup", Json::object()},
        {"conversation_list", Json::object()},
        {"conversation_create", {{"title", "Dava"}}},
        {"conversation_rename", {{"conversationId", id}, {"title", "Dava"}}},
        {"conversation_delete", {{"conversationId", id}}},
        {"message_list", {{"conversationId", id}}},
        {"message_append", {{"conversationId", id}, {"role", "user"}, {"content", "x"}}},
        {"masking_settings_get", Json::object()},
        {"dictionary_list", Json::object()},
        {"dictionary_add", {{"value", "Ayşe Demir"}, {"kind", "kisi"}}},
        {"dictionary_remove", {{"value", "Ayşe Demir"}}},
        {"masking_preview", {{"request", request}}},
        {"masking_commit", {{"request", request}}},
        {"masking_unmask", {{"conversationId", id}, {"text", "[KISI_1]"}}},
        {"mapping_table", {{"conversationId", id}}},
        {"files_add", {{"conversationId", nullptr}}},
        {"files_list", Json::object()},
        {"file_attach", {{"id", id}, {"conversationId", id}}},
        {"file_delete", {{"id", id}}},
        {"file_retry", {{"id", id}}},
        {"file_text", {{"id", id}}},
        {"documents_list", Json::object()},
        {"document_get", {{"id", id}}},
        {"document_update", {{"id", id}, {"title", "t"}, {"content", "c"}}},
        {"document_delete", {{"id", id}}},
        {"document_export", {{"id", id}, {"format", "docx"}}},
        {"cloud_summary", {{"conversationId", id}}},
        {"cloud_send", {{"conversationId", id}}},
    };
    for (const auto& [name, arguments] : calls) {
      SCOPED_TRACE(phase + ": " + name);
      EXPECT_EQ(refusal(name, arguments), kLocked);
    }
  };
  refuse_all("no vault file", "00000000-0000-4000-8000-000000000000");
  // On an open vault, files_add and vault_backup do use a dialog, as the next test shows. An empty
  // list here means the lock is looked at first.
  EXPECT_TRUE(shell_.dialogs.shown().empty()) << "no dialog opens for a locked vault";
  // No call may create the vault file on the way to its refusal.
  EXPECT_FALSE(std::filesystem::exists(state_.data_dir / "vault.db"));

  // A vault that exists, with its data, but is locked.
  resolved("vault_create", {{"password", "parola-1234"}});
  const std::string conversation =
      resolved("conversation_create", {{"title", "Kalacak"}}).get<std::string>();
  // One commit stores one message and one mapping row. The name gets its row although the
  // dictionary is still empty at this point.
  resolved("masking_commit",
           {{"request", {{"conversationId", conversation}, {"text", "Nehir Tunalı geldi."}}}});
  // Deliberately not the name that refuse_all tries to add, so the exact comparison at the end
  // would reveal an extra entry.
  resolved("dictionary_add", {{"value", "Ali Veli"}, {"kind", "kisi"}});
  const Json settings = resolved("masking_settings_get");
  resolved("vault_lock");
  refuse_all("vault file present but locked", conversation);
  EXPECT_TRUE(shell_.dialogs.shown().empty()) << "no dialog opens for a locked vault";

  // The unlock is a check in itself: the refused vault_remove_password was given the right
  // password and must still not have removed it.
  resolved("vault_unlock_with_password", {{"password", "parola-1234"}});
  const Json conversations = resolved("conversation_list");
  // refuse_all tried to create, rename and delete. A new conversation would make two, a deletion
  // none, and a rename would turn the title into "Dava".
  ASSERT_EQ(conversations.size(), 1u);
  EXPECT_EQ(conversations[0].at("title"), "Kalacak");
  // A message let in by message_append or masking_commit would raise this count above 1, and the
  // name in the refused commit could add a second row to the mapping table.
  EXPECT_EQ(resolved("message_list", {{"conversationId", conversation}}).size(), 1u);
  EXPECT_EQ(resolved("mapping_table", {{"conversationId", conversation}}).size(), 1u);
  EXPECT_EQ(resolved("dictionary_list"), Json::parse(R"([{"value":"Ali Veli","kind":"kisi"}])"));
  EXPECT_EQ(resolved("masking_settings_get"), settings);
  // Still 0, not the 5 minutes that refuse_all asked for.
  EXPECT_EQ(resolved("vault_prefs_get"), Json({{"autoLockMinutes", 0}}));
  EXPECT_EQ(resolved("documents_list"), Json::array());
  EXPECT_EQ(resolved("files_list"), Json::array());
}

// Each step leaves the state that later ones start from: the masked text feeds the upload and the
// streamed reply, and the recovery phrase from the first call opens the vault again after the
// restore. Adding or moving a step can change the counts checked further down.
TEST_F(CommandWalk, EveryVaultSideCommandServesARealVaultEndToEnd) {
  // Create, and the lifecycle around an open vault.
  const Json created = resolved("vault_create", {{"password", "parola-1234"}});
  std::string phrase;
  // Joins the words with single spaces and none in front, the form in which the phrase is handed
  // to vault_unlock_with_recovery_phrase.
  for (const auto& word : created.at("recoveryPhrase")) {
    if (!phrase.empty()) phrase += ' ';
    phrase += word.get<std::string>();
  }
  EXPECT_EQ(created.at("recoveryPhrase").size(), 12u);
  EXPECT_EQ(resolved("vault_status").at("unlocked"), true);
  EXPECT_EQ(resolved("vault_prefs_get"), Json({{"autoLockMinutes", 0}}));
  EXPECT_EQ(resolved("vault_set_auto_lock", {{"minutes", 5}}), Json());
  EXPECT_EQ(resolved("vault_prefs_get"), Json({{"autoLockMinutes", 5}}));

  // A conversation with a masked message.
  const std::string conversation = resolved("conversation_create", {{"title", "Kira davası"}});
  EXPECT_EQ(resolved("conversation_rename", {{"conversationId", conversation}, {"title", "Dava"}}),
            Json());
  EXPECT_EQ(resolved("dictionary_add", {{"value", "Ayşe Demir"}, {"kind", "kisi"}}), Json());
  EXPECT_EQ(resolved("dictionary_list").size(), 1u);
  const Json request = {{"conversationId", conversation},
                        {"text", "Müvekkil Ayşe Demir adına dava açıldı."}};
  // Preview and commit get the same request and must mask it alike, but only the commit stores:
  // after both calls there is one message and one mapping row.
  const Json preview = resolved("masking_preview", {{"request", request}});
  const Json committed = resolved("masking_commit", {{"request", request}});
  EXPECT_EQ(committed.at("masked"), preview.at("masked"));
  const std::string masked = committed.at("masked").get<std::string>();
  EXPECT_EQ(masked.find("Ayşe"), std::string::npos) << masked;
  // Unmasking goes through this conversation's mapping and has to give back the original sentence
  // exactly.
  EXPECT_EQ(resolved("masking_unmask", {{"conversationId", conversation}, {"text", masked}}),
            request.at("text"));
  EXPECT_EQ(resolved("mapping_table", {{"conversationId", conversation}}).size(), 1u);
  EXPECT_EQ(resolved("message_list", {{"conversationId", conversation}}).size(), 1u);
  EXPECT_TRUE(resolved("message_append", {{"conversationId", conversation},
                                          {"role", "assistant"},
                                          {"content", "Yanıt"},
                                          {"sentContent", nullptr}})
                  .is_string());
  const Json settings = resolved("masking_settings_get");
  EXPECT_EQ(resolved("masking_settings_set", {{"settings", settings}}), Json());
  // A placeholder already given out does not depend on the dictionary entry: the chat reply
  // further down still turns it back into the name.
  EXPECT_EQ(resolved("dictionary_remove", {{"value", "Ayşe Demir"}}), Json());
  const Json summary = resolved("cloud_summary", {{"conversationId", conversation}});
  // Two messages are stored by now, but the one appended with a null sentContent is neither
  // counted here nor part of the upload below.
  EXPECT_EQ(summary.at("messages"), 1);
  EXPECT_EQ(resolved("conversation_list").size(), 1u);

  // The cloud copy, court decisions and the calendar, signed in against the fake cloud.
  ASSERT_TRUE(store_session_token(credentials_, state_.cloud.token_lock, Secret::copy_of("t-walk"))
                  .has_value());
  // The fake's answer must be in place before the command that asks for it; the same holds for the
  // pairs below.
  cloud_.answer("POST", "/api/DesktopChat/import", CloudAnswer::json(200, {{"threadId", "th-1"}}));
  EXPECT_EQ(resolved("cloud_send", {{"conversationId", conversation}}), "th-1");
  const auto uploads = cloud_.requests_to("POST", "/api/DesktopChat/import");
  ASSERT_EQ(uploads.size(), 1u);
  // The whole body is compared, so an extra field would fail. It carries the new title from the
  // rename and the masked text, not the name.
  EXPECT_EQ(uploads[0].json_body(),
            Json({{"title", "Dava"},
                  {"messages", Json::array({{{"role", "user"}, {"content", masked}}})}}));
  EXPECT_EQ(resolved("conversation_list").at(0).at("locality"), "cloud");
  const Json results = {{"results", Json::array({{{"id", "k1"}}})}};
  cloud_.answer("POST", "/api/AI/court-decisions/search", CloudAnswer::json(200, results));
  EXPECT_EQ(resolved("decisions_search", {{"query", "kira tespiti"}, {"fromYear", 2015}}), results);
  cloud_.answer("GET", "/api/AI/court-decisions/k1/detail",
                CloudAnswer::json(200, {{"citationFormat", "Yargıtay 3. HD"},
                                        {"decisionDetail", {{"html", "<p>Karar</p>metni"}}}}));
  // The closing paragraph tag becomes a line break and the other markup disappears. Comparing the
  // dumped text also fixes the order of the keys; in the raw string, \n is the JSON escape, not a
  // real newline.
  EXPECT_EQ(resolved("decision_detail", {{"id", "k1"}}).dump(),
            R"({"id":"k1","citation":"Yargıtay 3. HD","text":"Karar\nmetni"})");
  cloud_.answer(
      "GET", "/api/Calendar/events",
      CloudAnswer::json(200, Json::array({{{"id", 1}, {"startDate", "2025-03-01T09:00:00"}}})));
  // The cloud sends a time without a zone, and the command returns it with a Z: 09:00:00 becomes
  // 09:00:00Z.
  EXPECT_EQ(resolved("calendar_events",
                     {{"start", "2025-03-01T00:00:00.000Z"}, {"end", "2025-04-01T00:00:00.000Z"}}),
            Json::array({{{"id", 1}, {"startDate", "2025-03-01T09:00:00Z"}}}));
  cloud_.answer("POST", "/api/Calendar/events",
                CloudAnswer::json(200, {{"id", 2}, {"startDate", "2025-03-02T09:00:00"}}));
  // With a null id the event is saved as a new one, by a POST to the collection.
  EXPECT_EQ(resolved("calendar_save", {{"id", nullptr}, {"event", {{"title", "Duruşma"}}}}),
            Json({{"id", 2}, {"startDate", "2025-03-02T09:00:00Z"}}));
  cloud_.answer("DELETE", "/api/Calendar/events/2", CloudAnswer::empty(204));
  EXPECT_EQ(resolved("calendar_delete", {{"id", 2}}), Json());
  // The chat: availability, then a streamed reply to a new question, shown and stored unmasked.
  cloud_.answer("GET", "/api/DesktopChat/status", CloudAnswer::json(200, {{"available", true}}));
  EXPECT_EQ(resolved("chat_status"), true);
  // The question is committed first, since chat_reply is given nothing but the conversation.
  resolved("masking_commit",
           {{"request", {{"conversationId", conversation}, {"text", "Ayşe Demir ne dedi?"}}}});
  // Streams the masked text up to and including the first closing bracket. For "Müvekkil [KISI_1]
  // adına" that would be "Müvekkil [KISI_1]", which must be stored as "Müvekkil Ayşe Demir".
  // Without a bracket, npos + 1 wraps to 0 and the delta would be empty.
  cloud_.stream("POST", "/api/DesktopChat/send",
                testing::CloudStream().text_delta(masked.substr(0, masked.find(']') + 1)).finish());
  const Json reply = resolved("chat_reply", {{"conversationId", conversation}});
  const Json messages = resolved("message_list", {{"conversationId", conversation}});
  // The returned id is that of the last message, so the reply is already stored when the command
  // resolves.
  EXPECT_EQ(messages.back().at("id"), reply);
  EXPECT_EQ(messages.back().at("content"), "Müvekkil Ayşe Demir");
  EXPECT_EQ(resolved("chat_cancel"), Json());
  // Has to come before the logout below, while all requests made so far should carry the token.
  for (const auto& sent : cloud_.requests()) {
    EXPECT_EQ(sent.header("Authorization"), "Bearer t-walk") << sent.target;
  }

  // A file imported through the open dialog and extracted in the background.
  const auto note = temp_.path() / "not.txt";
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // files_add reads it.
  std::ofstream(note) << "Dilekçe metni";
  shell_.dialogs.open_answers.push_back({note});
  const Json added = resolved("files_add", {{"conversationId", nullptr}});
  ASSERT_EQ(added.size(), 1u);
  const std::string file = added[0].at("id").get<std::string>();
  // files_add may answer before the extraction is done, so the text is read only after this wait.
  wait_for_extractions_idle(state_);
  EXPECT_EQ(resolved("file_text", {{"id", file}}), "Dilekçe metni");
  EXPECT_EQ(resolved("file_attach", {{"id", file}, {"conversationId", conversation}}), Json());
  EXPECT_EQ(resolved("files_list", {{"conversationId", conversation}}).size(), 1u);
  EXPECT_EQ(refusal("file_retry", {{"id", "00000000-0000-4000-8000-000000000000"}}),
            "dosya bulunamadı");
  EXPECT_EQ(resolved("file_delete", {{"id", file}}), Json());

  // Documents: none yet, and an unknown one is refused by every document command.
  EXPECT_EQ(resolved("documents_list", {{"conversationId", nullptr}}), Json::array());
  const std::string unknown = "00000000-0000-4000-8000-000000000000";
  EXPECT_EQ(refusal("document_get", {{"id", unknown}}), "belge bulunamadı");
  EXPECT_EQ(refusal("document_update", {{"id", unknown}, {"title", "t"}, {"content", "c"}}),
            "belge bulunamadı");
  EXPECT_EQ(refusal("document_delete", {{"id", unknown}}), "belge bulunamadı");
  EXPECT_EQ(refusal("document_export", {{"id", unknown}, {"format", "docx"}}), "belge bulunamadı");

  // Backup, lock, the three unlocks, passwords, reveal, restore and destroy.
  const auto backup = temp_.path() / "yedek.mirvakkasa";
  shell_.dialogs.save_answers.push_back(backup);
  EXPECT_EQ(resolved("vault_backup"), backup.string());
  EXPECT_EQ(resolved("vault_lock"), Json());
  EXPECT_EQ(resolved("vault_unlock_with_password", {{"password", "parola-1234"}}), Json());
  // Once the password is gone, vault_unlock opens the vault without arguments, and the next
  // vault_set_password passes a null current because there is no password to confirm.
  EXPECT_EQ(resolved("vault_remove_password", {{"current", "parola-1234"}}), Json());
  EXPECT_EQ(resolved("vault_lock"), Json());
  EXPECT_EQ(resolved("vault_unlock"), Json());
  EXPECT_EQ(resolved("vault_set_password", {{"current", nullptr}, {"newPassword", "yeni-parola"}}),
            Json());
  EXPECT_EQ(resolved("vault_lock"), Json());
  // The phrase from vault_create still fits after the password was removed and replaced.
  EXPECT_EQ(resolved("vault_unlock_with_recovery_phrase", {{"phrase", phrase}}), Json());
  EXPECT_EQ(resolved("vault_reveal"), Json());
  EXPECT_EQ(resolved("vault_destroy", {{"confirmation", "KASAYI SİL"}}), Json());
  EXPECT_FALSE(std::filesystem::exists(state_.data_dir / "vault.db"));

  // The backup comes back, and only the recovery phrase opens it.
  shell_.dialogs.open_answers.push_back({backup});
  EXPECT_EQ(resolved("vault_restore"), true);
  // Restoring does not open the vault, so the phrase is needed before the list can be read.
  EXPECT_EQ(resolved("vault_status").at("unlocked"), false);
  EXPECT_EQ(resolved("vault_unlock_with_recovery_phrase", {{"phrase", phrase}}), Json());
  EXPECT_EQ(resolved("conversation_list").size(), 1u);

  // The account and the chat without a stored token: signed out, nothing to cancel.
  EXPECT_EQ(resolved("account_logout"), Json());
  EXPECT_EQ(resolved("chat_status"), false);
  EXPECT_EQ(refusal("chat_reply", {{"conversationId", conversation}}),
            "Giriş tamamlanamadı: yapay zekâ için Mirvak hesabıyla giriş yapın");
  EXPECT_EQ(resolved("chat_cancel"), Json());

  // Names are exact.
  for (const char* name : {"Vault_status", "vault_status ", "vaultstatus", "chat_reply_"}) {
    auto responder = std::make_shared<RecordingResponder>();
    EXPECT_FALSE(dispatcher_.dispatch({name, Json::object(), responder})) << name;
  }
}

}  // namespace
}  // namespace mirvak
