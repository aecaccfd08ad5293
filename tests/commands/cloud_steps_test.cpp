/*
 * Checks the steps that carry a conversation between the vault and the cloud, and the two commands
 * built on them. A test fills the vault through the fixture's helpers, runs a step and reads the
 * rows back through the stores or SQL. Placeholders tie the steps together: they are stored for
 * each conversation, so a summary, a copy, a reply context and the unmasking of the answer agree
 * on the same numbers. An unexpected result throws and ends the test. The command tests at the end
 * add a fake cloud and a session token, and look at what was uploaded and whether the conversation
 * became "cloud".
 */
#include "commands/cloud_steps.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "account/session_token.h"
#include "base/utf8.h"
#include "commands/cloud_commands.h"
#include "commands/dispatch.h"
#include "commands/with_open_vault.h"
#include "masking/masking_settings.h"
#include "support/command_harness.h"
#include "support/dispatch_call.h"
#include "support/fake_cloud.h"
#include "support/fake_shell.h"
#include "support/recording_responder.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/test_token_store.h"
#include "support/vault_test_support.h"
#include "vault/stores/conversations_store.h"
#include "vault/stores/dictionary_store.h"
#include "vault/stores/documents_store.h"
#include "vault/stores/files_store.h"
#include "vault/stores/mask_entries_store.h"
#include "vault/stores/settings_store.h"

namespace mirvak {

namespace {

using namespace std::chrono_literals;
using testing::RecordingResponder;

// Shaped like a UUID, so a step that refuses it does so because no such row exists and not because
// of its form.
constexpr const char* kMissingId = "00000000-0000-4000-8000-000000000000";

// The value of a result that must hold one; a failure ends the test with the error.
template <class T>
T must(Result<T> result) {
  // GoogleTest's fatal assertions work in functions that return void, so a helper that returns a
  // value has to throw; the framework reports the exception as a failure of the test.
  if (!result) throw std::runtime_error("unexpected error: " + app_error_message(result.error()));
  // A void result has no value to move out. The constexpr test drops this statement for it, so one
  // template serves both kinds.
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// The error of a result that must fail.
template <class T>
AppError failure_of(const Result<T>& result) {
  // A result that succeeded has no error to hand back, so the test ends here instead of reading
  // one.
  if (result) throw std::runtime_error("the step succeeded where it must fail");
  return result.error();
}

// With zero times the text is empty. Times counts pieces, not characters: 250 times a piece of
// four characters gives 1,000 characters.
std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// One placeholder row of a conversation as "token=real (kind)".
using MaskRows = std::vector<std::string>;

// The state, clock and command table come from the harness. Only the cloud commands are
// registered, so the tests write their data through the store functions instead of through other
// commands.
class CloudSteps : public testing::CommandHarness {
 protected:
  CloudSteps() {
    register_cloud_commands(table_);
    open_vault();
  }

  // Opening again after lock_vault() brings back the same stored rows, which lets a test lock the
  // vault, run a step and then check that nothing was written.
  void open_vault() { vault_test::open_test_vault(state_); }
  void lock_vault() { vault_test::close_vault(state_); }

  // Runs `work` on the open vault under the vault lock, as a command would.
  template <class Work>
  auto on_vault(Work work) {
    // The work returns a Result, which must() unwraps, so callers get the plain value and a store
    // error ends the test.
    return must(with_open_vault(state_, [&](Vault& vault) { return work(vault); }));
  }

  // Each stored row gets its own second, so stored order is the order of the calls.
  std::string conversation(std::string_view title) {
    clock_.advance(1s);
    return on_vault([&](Vault& vault) { return create_conversation(vault, clock_, title); });
  }

  // Content and sent form are stored exactly as given and nothing is masked here, so a test must
  // keep the two in step itself. No sent form stands for a message that was kept on the device.
  std::string message(const std::string& conversation_id, std::string_view role,
                      std::string_view content, std::optional<std::string_view> sent) {
    clock_.advance(1s);
    return on_vault([&](Vault& vault) {
      return append_message(vault, clock_, conversation_id, role, content, sent);
    });
  }

  // A file of the conversation whose extraction ended with `text`, or failed with no outcome.
  std::string file(std::optional<std::string> conversation_id, std::string_view name,
                   std::optional<ExtractionOutcome> outcome) {
    clock_.advance(1s);
    const std::string bytes = "içerik";
    return on_vault([&](Vault& vault) -> Result<std::string> {
      // The view refers to the parameter, which outlives the vault step. Left empty, it adds a
      // file that belongs to no conversation.
      std::optional<std::string_view> owner;
      if (conversation_id) owner = *conversation_id;
      auto id = add_file(vault, clock_, owner, name, "METİN",
                         {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
      // Both cases return at once: a failed add hands its error on, and a file without an outcome
      // stays as it was added, still processing. An outcome holding a text makes the file ready,
      // one holding a string marks it as failed.
      if (!id || !outcome) return id;
      if (auto done = finish_file_processing(vault, *id, *outcome); !done) return done.error();
      return id;
    });
  }

  std::string ready_file(const std::string& conversation_id, std::string_view name,
                         std::string text) {
    return file(conversation_id, name, ExtractedFileText{std::move(text), false});
  }

  // The dictionary belongs to the vault and not to one conversation, so a value added here is
  // masked in whichever conversation a later step reads.
  void dictionary(std::string_view value, EntityKind kind) {
    on_vault([&](Vault& vault) { return add_dictionary_entry(vault, clock_, value, kind); });
  }

  void masking_switched(bool enabled) {
    // Starting from the defaults changes the switch alone and leaves the other masking settings at
    // their usual values.
    MaskingSettings settings = default_masking_settings();
    settings.enabled = enabled;
    on_vault([&](Vault& vault) { return set_masking_settings(vault, settings); });
  }

  // Writes placeholder rows without masking anything, to put a conversation into the state that
  // earlier masked messages would have left. Later masking counts on from these numbers.
  void store_entries(const std::string& conversation_id, std::vector<MaskEntry> entries) {
    on_vault(
        [&](Vault& vault) { return add_mask_entries(vault, clock_, conversation_id, entries); });
  }

  // Used to set up triggers that make one chosen insert fail. A TEMP trigger belongs to the
  // database connection, so it lasts no longer than that connection.
  void run_sql(std::string_view sql) {
    on_vault([&](Vault& vault) { return vault.connection().execute(sql); });
  }

  // The conversation's placeholder rows in insertion order.
  MaskRows mask_rows(const std::string& conversation_id) {
    return on_vault([&](Vault& vault) -> Result<MaskRows> {
      auto statement = vault.connection().prepare(
          "SELECT token, real_value, kind FROM mask_entries WHERE conversation_id = ?1 ORDER BY "
          "id");
      if (!statement) return statement.error();
      if (auto bound = statement->bind_text(1, conversation_id); !bound) return bound.error();
      MaskRows rows;
      for (;;) {
        // A step gives an error, false after the last row, or true for a row whose columns must be
        // read before the next step.
        auto row = statement->step();
        if (!row) return row.error();
        if (!*row) return rows;
        rows.push_back(*statement->column_text(0) + "=" + *statement->column_text(1) + " (" +
                       *statement->column_text(2) + ")");
      }
    });
  }

  // The query has to give a row. A count(*) does so even for an empty table, where the result is
  // 0.
  std::int64_t count_of(std::string_view sql) {
    return on_vault([&](Vault& vault) -> Result<std::int64_t> {
      auto statement = vault.connection().prepare(sql);
      if (!statement) return statement.error();
      if (auto row = statement->step_to_row(); !row) return row.error();
      return statement->column_int64(0);
    });
  }

  std::vector<MessageRecord> messages_of(const std::string& conversation_id) {
    return on_vault([&](Vault& vault) { return list_messages(vault, conversation_id); });
  }

  ConversationSummary conversation_row(const std::string& id) {
    // The loop keeps the returned list alive until it ends, and the found row is copied out. Each
    // call reads the vault again, so a test sees the present locality and update time.
    for (auto& row : on_vault([](Vault& vault) { return list_conversations(vault); })) {
      if (row.id == id) return row;
    }
    throw std::runtime_error("no conversation " + id);
  }
};

MaskEntry entry(std::string token, std::string real, EntityKind kind) {
  return make_mask_entry(std::move(token), std::move(real), kind);
}

// --- cloud_summary and the cloud copy -------------------------------------------------------

TEST_F(CloudSteps, SummaryCountsMessagesFilesAndTakesThePreviewFromTheFirstSentUserMessage) {
  struct Message {
    const char* role;
    const char* content;
    std::optional<std::string> sent;
  };
  // A message with a sent form counts as kept, one without as skipped, so kept and skipped add up
  // to the number of messages.
  struct Case {
    const char* label;
    std::vector<Message> messages;
    int files;
    std::uint64_t kept;
    std::uint64_t skipped;
    std::string preview;
  };
  // 1,000 characters of one, two, three and four UTF-8 bytes each; the preview is the first 400
  // of them, whatever bytes they take.
  const std::string long_sent = repeated("ağ€𝄞", 250);
  // In the third case one of four messages lacks a sent form, which gives 3 kept and 1 skipped.
  // The first kept message is the assistant's and "gerçek metin" was not sent, so the preview
  // comes from the third message. In the long case 250 pieces of four characters are cut to 100
  // pieces, 400 characters that take 1,000 bytes.
  const Case cases[] = {
      {"no messages, no files", {}, 0, 0, 0, ""},
      {"every message lacks a sent form",
       {{"user", "Dilekçe taslağı", std::nullopt}, {"user", "İkinci", std::nullopt}},
       0,
       0,
       2,
       ""},
      {"the first kept message is the assistant's: the preview is the user's after it",
       {{"assistant", "Merhaba", "Merhaba"},
        {"user", "gerçek metin", std::nullopt},
        {"user", "Şüpheli [KİŞİ_1] hakkında", "Şüpheli [KİŞİ_1] hakkında"},
        {"user", "Son soru", "Son soru"}},
       3,
       3,
       1,
       "Şüpheli [KİŞİ_1] hakkında"},
      {"a long sent form is cut to its first 400 characters",
       {{"user", "uzun", long_sent}},
       1,
       1,
       0,
       repeated("ağ€𝄞", 100)},
      {"no user message among the kept ones",
       {{"user", "gönderilmedi", std::nullopt}, {"assistant", "Yanıt", "Yanıt"}},
       0,
       1,
       1,
       ""},
  };
  // A file in another conversation: a file count not limited to the asked conversation would be
  // one too high in each case.
  const std::string elsewhere = conversation("Başka dava");
  file(elsewhere, "başka.txt", ExtractedFileText{"başka", false});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string id = conversation("Kira davası");
    for (const auto& m : c.messages) {
      std::optional<std::string_view> sent;
      if (m.sent) sent = *m.sent;
      message(id, m.role, m.content, sent);
    }
    // Files count in any status: ready, failed and still processing.
    const std::optional<ExtractionOutcome> outcomes[] = {ExtractedFileText{"metin", false},
                                                         std::string("okunamadı"), std::nullopt};
    // The remainder walks through the three outcomes, so the case with three files has one in each
    // status and the case with one file has a ready one.
    for (int i = 0; i < c.files; ++i) file(id, "dosya.txt", outcomes[i % 3]);

    // Nothing in the title is personal data, so the table stays empty.
    const CloudSummary expected{.messages = c.kept,
                                .skipped = c.skipped,
                                .mapping_entries = 0,
                                .files = static_cast<std::uint64_t>(c.files),
                                .title = "Kira davası",
                                .preview = c.preview};
    // The summary can write as well as read, because it stores the placeholders of the title. It
    // is handed an open vault, so the helper must hold the vault lock around it.
    EXPECT_EQ(on_vault([&](Vault& vault) {
                return load_cloud_summary(vault, state_.dictionary_cache, clock_, id);
              }),
              expected);
  }
}

TEST_F(CloudSteps, SummaryMasksTheTitleAndALaterCopyReusesItsStoredPlaceholders) {
  dictionary("Nehir Tunalı", EntityKind::Kisi);
  const std::string id = conversation("Nehir Tunalı boşanma davası");
  // A placeholder stored earlier by a masked message: the title's name gets the next number.
  store_entries(id, {entry("[KİŞİ_1]", "Ayşe Yılmaz", EntityKind::Kisi)});
  message(id, "user", "Ayşe Yılmaz aradı", "[KİŞİ_1] aradı");

  // Run twice below: the first run may add a row for the title, the second has to find that row
  // and give an equal summary.
  const auto summarize = [&] {
    return on_vault([&](Vault& vault) {
      return load_cloud_summary(vault, state_.dictionary_cache, clock_, id);
    });
  };
  const CloudSummary first = summarize();
  EXPECT_EQ(first.title, "[KİŞİ_2] boşanma davası");
  // The table is counted after the title was masked: the row stored by hand and the new one for
  // the title make 2.
  EXPECT_EQ(first.mapping_entries, 2u);
  EXPECT_EQ(first.preview, "[KİŞİ_1] aradı");
  const MaskRows expected_rows = {"[KİŞİ_1]=Ayşe Yılmaz (kisi)", "[KİŞİ_2]=Nehir Tunalı (kisi)"};
  EXPECT_EQ(mask_rows(id), expected_rows);

  const CloudSummary second = summarize();
  EXPECT_EQ(second, first);
  EXPECT_EQ(mask_rows(id), expected_rows);

  // This step is given the state and opens its way to the vault itself, so it is called without
  // on_vault().
  const CloudCopy copy = must(with_open_vault_load_conversation(state_, id));
  EXPECT_EQ(copy.title, "[KİŞİ_2] boşanma davası");
  EXPECT_EQ(copy.messages, (std::vector<CloudMessage>{{"user", "[KİŞİ_1] aradı"}}));
  EXPECT_EQ(copy.skipped, 0u);
  EXPECT_EQ(mask_rows(id), expected_rows) << "the copy finds the title's placeholders stored";
}

TEST_F(CloudSteps, WithMaskingSwitchedOffTheTitleGoesUnchangedAndNothingIsStored) {
  dictionary("Nehir Tunalı", EntityKind::Kisi);
  masking_switched(false);
  // The title holds a dictionary name and an identity number, both of which masking would replace
  // if it were switched on.
  const std::string id = conversation("Nehir Tunalı 12345678950");
  store_entries(id, {entry("[TCKN_1]", "10000000146", EntityKind::Tckn)});

  const CloudSummary summary = on_vault(
      [&](Vault& vault) { return load_cloud_summary(vault, state_.dictionary_cache, clock_, id); });
  EXPECT_EQ(summary.title, "Nehir Tunalı 12345678950");
  EXPECT_EQ(summary.mapping_entries, 1u) << "entries stored earlier still count";
  // The title's number differs from the stored one, so a second row would show that the title had
  // been masked after all.
  EXPECT_EQ(mask_rows(id), MaskRows{"[TCKN_1]=10000000146 (tckn)"});
}

TEST_F(CloudSteps, TheCloudCopyKeepsSentFormsInStoredOrderAndCountsTheRest) {
  const std::string id = conversation("Dava");
  message(id, "user", "Ali Veli kimdir?", "[KİŞİ_1] kimdir?");
  message(id, "assistant", "Ali Veli davacıdır.", "[KİŞİ_1] davacıdır.");
  // Without a sent form this message can't leave the device. The copy leaves it out and counts it,
  // and the messages around it keep their order.
  message(id, "user", "yerel not", std::nullopt);
  message(id, "user", "Teşekkürler", "Teşekkürler");

  const CloudCopy copy = must(with_open_vault_load_conversation(state_, id));
  EXPECT_EQ(copy.title, "Dava");
  const std::vector<CloudMessage> expected = {
      {"user", "[KİŞİ_1] kimdir?"}, {"assistant", "[KİŞİ_1] davacıdır."}, {"user", "Teşekkürler"}};
  EXPECT_EQ(copy.messages, expected);
  EXPECT_EQ(copy.skipped, 1u);
}

TEST_F(CloudSteps, AnUnknownConversationIsNotFoundAndNothingIsWritten) {
  dictionary("Nehir Tunalı", EntityKind::Kisi);
  const AppError not_found = AppError::other("sohbet bulunamadı");
  // The error is the same for both steps, the copy and the summary, although one takes the state
  // and the other an open vault.
  EXPECT_EQ(failure_of(with_open_vault_load_conversation(state_, kMissingId)), not_found);
  EXPECT_EQ(failure_of(with_open_vault(state_,
                                       [&](Vault& vault) {
                                         return load_cloud_summary(vault, state_.dictionary_cache,
                                                                   clock_, kMissingId);
                                       })),
            not_found);
  // The lookup fails before any masking is stored, so even a vault with dictionary entries gets no
  // placeholder rows.
  EXPECT_EQ(count_of("SELECT count(*) FROM mask_entries"), 0);
}

TEST_F(CloudSteps, MarkingCloudSetsTheLocalityAndLeavesTheUpdateTime) {
  const std::string id = conversation("Dava");
  const std::string updated = conversation_row(id).updated_at;
  // Without this hour a step that wrote the present time would store the same value again, and the
  // comparison below could not notice it.
  clock_.advance(1h);
  must(with_open_vault_mark_cloud(state_, id));
  EXPECT_EQ(conversation_row(id).locality, "cloud");
  EXPECT_EQ(conversation_row(id).updated_at, updated);
  must(with_open_vault_mark_cloud(state_, id));
  EXPECT_EQ(conversation_row(id).locality, "cloud") << "marking again is no error";
  // An unknown conversation is no error here, unlike in the copy: there is no row to mark, and
  // must() would throw if the step failed.
  must(with_open_vault_mark_cloud(state_, kMissingId));
}

// --- the reply context -----------------------------------------------------------------------

TEST_F(CloudSteps, AReplyContextIsRefusedUnlessTheLastMessageIsAnUnansweredSentUserMessage) {
  struct Message {
    const char* role;
    std::optional<const char*> sent;
  };
  struct Case {
    const char* label;
    std::vector<Message> messages;
    const char* error;
  };
  // The last message alone decides. In the third case the earlier question and answer have their
  // sent forms, yet the missing one of the final question is enough for a refusal.
  const Case cases[] = {
      {"no message", {}, "sohbette mesaj yok"},
      {"the last message is the assistant's",
       {{"user", "Soru"}, {"assistant", "Yanıt"}},
       "son mesaj zaten yanıtlanmış"},
      {"the last user message has no sent form",
       {{"user", "Soru"}, {"assistant", "Yanıt"}, {"user", std::nullopt}},
       "mesajın gönderilecek hâli kasada yok"},
  };
  dictionary("Nehir Tunalı", EntityKind::Kisi);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string id = conversation("Dava");
    for (const auto& m : c.messages) {
      std::optional<std::string_view> sent;
      if (m.sent) sent = *m.sent;
      message(id, m.role, "içerik", sent);
    }
    // A ready file that names a person: a refused context masks and stores nothing of it.
    ready_file(id, "dilekçe.txt", "Davacı Nehir Tunalı");
    EXPECT_EQ(failure_of(with_open_vault_reply_context(state_, id)), AppError::other(c.error));
    EXPECT_EQ(mask_rows(id), MaskRows{});
  }
  // The step looks at the messages, so an unknown conversation is refused in the same words as one
  // without messages.
  EXPECT_EQ(failure_of(with_open_vault_reply_context(state_, kMissingId)),
            AppError::other("sohbette mesaj yok"));
}

TEST_F(CloudSteps, AReplyContextMasksEveryReadyFileWithOneGrowingTable) {
  dictionary("Nehir Tunalı", EntityKind::Kisi);
  dictionary("Ayşe Yılmaz", EntityKind::Kisi);
  dictionary("Can Demir", EntityKind::Kisi);
  const std::string id = conversation("Dava");
  // Numbers are counted separately for each kind. Ayşe Yılmaz holds [KİŞİ_1], so the next new
  // person becomes [KİŞİ_2], while the first identity number still starts at [TCKN_1].
  store_entries(id, {entry("[KİŞİ_1]", "Ayşe Yılmaz", EntityKind::Kisi)});
  message(id, "user", "Ayşe Yılmaz kimdir?", "[KİŞİ_1] kimdir?");
  message(id, "assistant", "Ayşe Yılmaz davalıdır.", "[KİŞİ_1] davalıdır.");
  message(id, "user", "yerel not", std::nullopt);
  message(id, "user", "Dosyaları özetle", "Dosyaları özetle");

  // Files of other conversations or without a finished text are left out.
  ready_file(conversation("Başka"), "başka.txt", "Nehir Tunalı");
  ready_file(id, "Nehir Tunalı vekaletname.txt",
             "Sayın Nehir Tunalı, 12345678950 kimlik numaralı müvekkilimiz");
  // This file failed and the next one is still being processed. Neither has a text to send, so the
  // context below holds just two files.
  file(id, "bozuk.pdf", std::string("okunamadı"));
  file(id, "işleniyor.pdf", std::nullopt);
  ready_file(id, "tutanak.txt",
             "Can Demir, NEHİR TUNALI ile Ayşe Yılmaz görüştü; T.C. 12345678950.");

  const ReplyContext context = must(with_open_vault_reply_context(state_, id));
  const std::vector<ChatHistoryItem> history = {{"user", "[KİŞİ_1] kimdir?"},
                                                {"assistant", "[KİŞİ_1] davalıdır."}};
  // Of the four messages the unsent note is dropped and the last question travels on its own as
  // the message, which leaves two for the history. The sent forms are used, not the contents.
  EXPECT_EQ(context.history, history);
  EXPECT_EQ(context.message, "Dosyaları özetle");
  // The number masked as in the worked example of the masking rules ("[TCKN_1]"); a name met in
  // both files keeps the placeholder the first file gave it, and a new name of the second file
  // gets the number after it. A file's name is masked with the same table before its text: a
  // person's name in it must not leave the device.
  const std::vector<ChatFileText> files = {
      {"[KİŞİ_2] vekaletname.txt", "Sayın [KİŞİ_2], [TCKN_1] kimlik numaralı müvekkilimiz"},
      {"tutanak.txt", "[KİŞİ_3], [KİŞİ_2] ile [KİŞİ_1] görüştü; T.C. [TCKN_1]."},
  };
  // The second file writes NEHİR TUNALI in capitals, and it still gets the placeholder of the
  // dictionary's spelling instead of a new number.
  EXPECT_EQ(context.files, files);
  // The insertion order shows the path of the masking: the first file's name adds [KİŞİ_2], its
  // text adds [TCKN_1], and the second file adds [KİŞİ_3].
  const MaskRows rows = {"[KİŞİ_1]=Ayşe Yılmaz (kisi)", "[KİŞİ_2]=Nehir Tunalı (kisi)",
                         "[TCKN_1]=12345678950 (tckn)", "[KİŞİ_3]=Can Demir (kisi)"};
  EXPECT_EQ(mask_rows(id), rows);

  // A second request masks the same way from the stored table and adds nothing.
  EXPECT_EQ(must(with_open_vault_reply_context(state_, id)).files, files);
  // Without the stored rows a second request could number the same people differently, and the
  // cloud would get two meanings for one placeholder.
  EXPECT_EQ(mask_rows(id), rows);

  // The records go to the cloud in this JSON form.
  EXPECT_EQ(Json(context.history).dump(),
            R"([{"role":"user","content":"[KİŞİ_1] kimdir?"},)"
            R"({"role":"assistant","content":"[KİŞİ_1] davalıdır."}])");
  EXPECT_EQ(Json(context.files[1]).dump(),
            R"({"filename":"tutanak.txt",)"
            R"("text":"[KİŞİ_3], [KİŞİ_2] ile [KİŞİ_1] görüştü; T.C. [TCKN_1]."})");
}

TEST_F(CloudSteps, WithMaskingSwitchedOffFileTextsGoUnmaskedAndNothingIsStored) {
  dictionary("Nehir Tunalı", EntityKind::Kisi);
  masking_switched(false);
  const std::string id = conversation("Dava");
  message(id, "user", "Özetle", "Özetle");
  ready_file(id, "Nehir Tunalı.txt", "Nehir Tunalı 12345678950");

  const ReplyContext context = must(with_open_vault_reply_context(state_, id));
  // With the switch off the file's name is left alone as well as its text, so both arrive exactly
  // as they were stored.
  EXPECT_EQ(context.files,
            (std::vector<ChatFileText>{{"Nehir Tunalı.txt", "Nehir Tunalı 12345678950"}}));
  EXPECT_EQ(mask_rows(id), MaskRows{});
}

TEST_F(CloudSteps, AFailureToStoreAFilesPlaceholdersKeepsThoseOfEarlierFiles) {
  dictionary("Nehir Tunalı", EntityKind::Kisi);
  dictionary("Can Demir", EntityKind::Kisi);
  const std::string id = conversation("Dava");
  message(id, "user", "Özetle", "Özetle");
  ready_file(id, "a.txt", "Nehir Tunalı");
  ready_file(id, "b.txt", "Can Demir");
  // The trigger refuses the row for Can Demir and lets others through. ABORT undoes the failing
  // statement alone, and its text comes back as the database error.
  run_sql(
      "CREATE TEMP TRIGGER refuse_can BEFORE INSERT ON mask_entries "
      "WHEN NEW.real_value = 'Can Demir' BEGIN SELECT RAISE(ABORT, 'disk dolu'); END");

  EXPECT_EQ(failure_of(with_open_vault_reply_context(state_, id)), AppError::database("disk dolu"));
  // Placeholders are stored file by file. The row for a.txt was written before b.txt was masked
  // and stays, although the step as a whole fails and returns no context.
  EXPECT_EQ(mask_rows(id), MaskRows{"[KİŞİ_1]=Nehir Tunalı (kisi)"});
}

// --- unmasking and storing the reply ---------------------------------------------------------

TEST_F(CloudSteps, UnmaskingAStreamedReplyUsesTheTableOfThatMoment) {
  const std::string id = conversation("Dava");
  store_entries(id, {entry("[KİŞİ_1]", "Nehir Tunalı", EntityKind::Kisi),
                     entry("[TCKN_1]", "12345678950", EntityKind::Tckn)});
  struct Case {
    const char* received;  // the whole reply so far
    const char* shown;
  };
  // A placeholder is replaced once its closing bracket has arrived; until then the cut piece is
  // shown as received. The whole reply is passed in each time, so nothing has to be remembered
  // between two pieces. A number that isn't in the table, here [KİŞİ_2], stays visible as it is.
  const Case prefixes[] = {
      {"", ""},
      {"Sayın [", "Sayın ["},
      {"Sayın [KİŞ", "Sayın [KİŞ"},
      {"Sayın [KİŞİ_1", "Sayın [KİŞİ_1"},
      {"Sayın [KİŞİ_1]", "Sayın Nehir Tunalı"},
      {"Sayın [KİŞİ_1], [TCKN_1] ve [KİŞİ_2]", "Sayın Nehir Tunalı, 12345678950 ve [KİŞİ_2]"},
  };
  for (const auto& c : prefixes) {
    SCOPED_TRACE(c.received);
    EXPECT_EQ(must(with_open_vault_unmask_text(state_, id, c.received)), c.shown);
  }

  // Another command stores a placeholder between two pieces: the next piece sees it.
  store_entries(id, {entry("[KİŞİ_2]", "Can Demir", EntityKind::Kisi)});
  // The text is that of the last case above. Only the table has grown, so a table kept from an
  // earlier piece would still leave [KİŞİ_2] in place.
  EXPECT_EQ(must(with_open_vault_unmask_text(state_, id, "Sayın [KİŞİ_1], [TCKN_1] ve [KİŞİ_2]")),
            "Sayın Nehir Tunalı, 12345678950 ve Can Demir");
  // Another conversation's table does not apply.
  EXPECT_EQ(must(with_open_vault_unmask_text(state_, conversation("Başka"), "[KİŞİ_1]")),
            "[KİŞİ_1]");
}

TEST_F(CloudSteps, StoringAReplyWritesTheUnmaskedMessageAndOneDocumentPerArtifact) {
  const std::string id = conversation("Dava");
  store_entries(id, {entry("[KİŞİ_1]", "Nehir Tunalı", EntityKind::Kisi),
                     entry("[TCKN_1]", "12345678950", EntityKind::Tckn)});
  message(id, "user", "Dilekçe yaz", "Dilekçe yaz");
  // The reply gets a later time than the question, so the check of the update time below can tell
  // which of the two messages set it.
  clock_.advance(1s);
  // [KİŞİ_9] is in no row of the table. It must pass through unchanged, with no error and no guess
  // at a name.
  const std::string reply = "Sayın [KİŞİ_1] için dilekçe hazır. [KİŞİ_9] bilinmiyor.";
  const std::vector<Artifact> artifacts = {
      {"a1", "[KİŞİ_1] dilekçesi", "Davacı [KİŞİ_1] ([TCKN_1]) ile [KİŞİ_9]"},
      {"a2", "Ek liste", "1. Vekaletname"},
  };

  const std::string message_id = must(with_open_vault_store_reply(state_, id, reply, artifacts));

  const auto messages = messages_of(id);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages.back().id, message_id);
  EXPECT_EQ(messages.back().role, "assistant");
  EXPECT_EQ(messages.back().content, "Sayın Nehir Tunalı için dilekçe hazır. [KİŞİ_9] bilinmiyor.");
  // The reply is stored a second time as it was received, and a later request builds its history
  // from this masked form.
  EXPECT_EQ(messages.back().sent_content, reply);
  // Storing a message moves the conversation's update time, in contrast to marking it as cloud.
  EXPECT_EQ(conversation_row(id).updated_at, messages.back().created_at);

  // In creation order, with the masked copy as the cloud sent it.
  const auto documents = on_vault([&](Vault& vault) -> Result<std::vector<std::string>> {
    // Read by SQL so that the masked copy can be compared next to the shown text. The rowid gives
    // the order in which the rows were inserted.
    auto statement = vault.connection().prepare(
        "SELECT conversation_id, message_id, title, content, masked FROM documents ORDER BY "
        "rowid");
    if (!statement) return statement.error();
    std::vector<std::string> rows;
    while (must(statement->step())) {
      std::string row;
      // Every column is followed by a bar, the last one included, which is why the expected rows
      // end with one.
      for (int column = 0; column < 5; ++column) row += must(statement->column_text(column)) + "|";
      rows.push_back(row);
    }
    return rows;
  });
  const std::vector<std::string> expected = {
      id + "|" + message_id +
          "|Nehir Tunalı dilekçesi|Davacı Nehir Tunalı (12345678950) ile [KİŞİ_9]|"
          "Davacı [KİŞİ_1] ([TCKN_1]) ile [KİŞİ_9]|",
      id + "|" + message_id + "|Ek liste|1. Vekaletname|1. Vekaletname|",
  };
  EXPECT_EQ(documents, expected);

  // The reply is answered: a new request for it is refused.
  EXPECT_EQ(failure_of(with_open_vault_reply_context(state_, id)),
            AppError::other("son mesaj zaten yanıtlanmış"));
}

TEST_F(CloudSteps, AReplyWithoutArtifactsStoresOnlyTheMessage) {
  const std::string id = conversation("Dava");
  // Nothing was asked in this conversation. Storing a reply doesn't check for an open question;
  // that check belongs to the reply context.
  const std::string message_id = must(with_open_vault_store_reply(state_, id, "", {}));
  const auto messages = messages_of(id);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, message_id);
  EXPECT_EQ(messages[0].content, "");
  // Empty, yet present. With no sent form at all, the message would count as skipped in a later
  // cloud copy.
  EXPECT_EQ(messages[0].sent_content, "");
  EXPECT_EQ(count_of("SELECT count(*) FROM documents"), 0);
}

TEST_F(CloudSteps, ADocumentThatCannotBeStoredEndsTheStepAndKeepsWhatWasWritten) {
  const std::string id = conversation("Dava");
  run_sql(
      "CREATE TEMP TRIGGER refuse_document BEFORE INSERT ON documents "
      "WHEN NEW.title = 'Bozuk' BEGIN SELECT RAISE(ABORT, 'belge yazılamadı'); END");
  // The failing document stands in the middle, so the test shows both what stays from before the
  // error and that nothing after it is stored.
  const std::vector<Artifact> artifacts = {
      {"a", "Birinci", "bir"}, {"b", "Bozuk", "iki"}, {"c", "Üçüncü", "üç"}};

  EXPECT_EQ(failure_of(with_open_vault_store_reply(state_, id, "Yanıt", artifacts)),
            AppError::database("belge yazılamadı"));
  const auto messages = messages_of(id);
  // The message was written first and is kept, so the steps of storing a reply are not undone
  // together. A caller that sees the error must expect the answer and the earlier documents to be
  // in the vault.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].role, "assistant");
  const auto documents =
      on_vault([&](Vault& vault) { return list_documents(vault, std::string_view(id)); });
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(documents[0].title, "Birinci");
  EXPECT_EQ(documents[0].message_id, messages[0].id);
}

TEST_F(CloudSteps, AReplyToAnUnknownConversationStoresNothing) {
  // The refusal comes from the database: a message row must point to an existing conversation. The
  // text is therefore SQLite's and not the "sohbet bulunamadı" of the copy.
  EXPECT_EQ(failure_of(with_open_vault_store_reply(state_, kMissingId, "Yanıt",
                                                   std::vector<Artifact>{{"a", "B", "c"}})),
            AppError::database("FOREIGN KEY constraint failed"));
  EXPECT_EQ(count_of("SELECT count(*) FROM messages"), 0);
  // The artifact is stored after the message it belongs to, so a failed message leaves no document
  // behind either.
  EXPECT_EQ(count_of("SELECT count(*) FROM documents"), 0);
}

// --- the vault lock --------------------------------------------------------------------------

TEST_F(CloudSteps, EveryStepRefusesALockedVaultAndAPoisonedLock) {
  // The conversation is written while the vault is open, so the refusals below can't come from
  // missing data.
  const std::string id = conversation("Dava");
  message(id, "user", "Soru", "Soru");
  const std::vector<Artifact> artifacts = {{"a", "Başlık", "metin"}};
  // The steps return results of different types. Each is wrapped to give just its error, or
  // nothing on success, so one table can hold them all.
  struct Step {
    const char* name;
    std::function<std::optional<AppError>()> run;
  };
  const auto error_of = [](const auto& result) -> std::optional<AppError> {
    if (result) return std::nullopt;
    return result.error();
  };
  const Step steps[] = {
      {"load conversation",
       [&] { return error_of(with_open_vault_load_conversation(state_, id)); }},
      {"mark cloud", [&] { return error_of(with_open_vault_mark_cloud(state_, id)); }},
      {"reply context", [&] { return error_of(with_open_vault_reply_context(state_, id)); }},
      {"unmask text",
       [&] { return error_of(with_open_vault_unmask_text(state_, id, "[KİŞİ_1]")); }},
      {"store reply",
       [&] { return error_of(with_open_vault_store_reply(state_, id, "Yanıt", artifacts)); }},
  };

  lock_vault();
  // None of the steps may get as far as its own work. Storing a reply, for example, must report
  // the locked vault and leave no message.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(step.run(), AppError::vault_locked());
  }

  open_vault();
  EXPECT_EQ(messages_of(id).size(), 1u) << "a locked step wrote nothing";
  EXPECT_EQ(conversation_row(id).locality, "local");
  // This comes last because the lock stays poisoned: each of the steps in turn is refused with the
  // same error, and reading rows through the helpers would fail as well.
  state_.current_vault.poison_for_test();
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(step.run(), AppError::other("kasa kilidi zehirlenmiş"));
  }
}

// --- cloud_summary through the dispatcher ----------------------------------------------------

TEST_F(CloudSteps, CloudSummaryAnswersThePageThroughTheDispatcher) {
  ASSERT_NE(table_.find("cloud_summary"), nullptr);
  // The summary needs the vault but no network, so it runs on the event loop, while cloud_send is
  // registered as a task.
  EXPECT_EQ(table_.find("cloud_summary")->runs, Runs::EventLoop);

  dictionary("Nehir Tunalı", EntityKind::Kisi);
  const std::string id = conversation("Nehir Tunalı davası");
  // The sent form is written by hand and stores no placeholder row. Masking the title below
  // therefore creates the first one, which happens to match it: [KİŞİ_1], with mappingEntries at
  // 1.
  message(id, "user", "Nehir Tunalı kimdir?", "[KİŞİ_1] kimdir?");
  message(id, "assistant", "yerel", std::nullopt);
  ready_file(id, "a.txt", "metin");

  const auto answer = call("cloud_summary", {{"conversationId", id}});
  EXPECT_TRUE(answer.resolved);
  EXPECT_EQ(answer.json, R"({"messages":1,"skipped":1,"mappingEntries":1,"files":1,)"
                         R"("title":"[KİŞİ_1] davası","preview":"[KİŞİ_1] kimdir?"})");

  struct Case {
    const char* label;
    Json arguments;
    bool locked;
    std::string rejection;
  };
  // The locked case has to stay last, because the loop closes the vault for it and nothing opens
  // it again.
  const Case cases[] = {
      {"unknown conversation", {{"conversationId", kMissingId}}, false, R"("sohbet bulunamadı")"},
      {"missing argument", Json::object(), false,
       R"("command cloud_summary: argument conversationId: the key is missing")"},
      {"locked vault", {{"conversationId", id}}, true, R"("Kasa kilitli. Önce kasayı açın.")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.locked) lock_vault();
    const auto refused = call("cloud_summary", c.arguments);
    EXPECT_FALSE(refused.resolved);
    EXPECT_EQ(refused.json, c.rejection);
  }
}

// --- cloud_send ------------------------------------------------------------------------------

// cloud_send against a fake cloud, signed in with the token "t-1".
class CloudSend : public CloudSteps {
 protected:
  // The base fixture has already opened the vault and registered the commands. What is added here
  // is a place to read the token from, the fake cloud's addresses and the token itself.
  CloudSend() {
    state_.credentials = &tokens_.store;
    state_.cloud.urls = cloud_.urls();
    tokens_.put("t-1");
  }

  // The fake cloud remembers its requests for the whole test, so tests with several cases compare
  // the count before and after a call.
  std::vector<testing::CloudRequest> uploads() const {
    return cloud_.requests_to("POST", "/api/DesktopChat/import");
  }

  testing::FakeCloud cloud_;
  testing::TestTokenStore tokens_;
};

TEST_F(CloudSend, UploadsTheMaskedTitleAndSentFormsThenMarksTheConversation) {
  ASSERT_NE(table_.find("cloud_send"), nullptr);
  // An upload waits for the network, so the command must run as a task and leave the event loop
  // free.
  EXPECT_EQ(table_.find("cloud_send")->runs, Runs::Task);
  dictionary("Nehir Tunalı", EntityKind::Kisi);
  const std::string id = conversation("Nehir Tunalı boşanma davası");
  // Title and messages name the same person. The title is masked during the upload and has to
  // arrive at the [KİŞİ_1] that this sent form already uses.
  message(id, "user", "Nehir Tunalı kimdir?", "[KİŞİ_1] kimdir?");
  message(id, "user", "yerel not", std::nullopt);
  message(id, "assistant", "Nehir Tunalı davacıdır.", "[KİŞİ_1] davacıdır.");
  // The file holds a name and a number that must not turn up in the upload; the body compared
  // below has no field for files.
  ready_file(id, "dilekçe.txt", "Nehir Tunalı 10000000146");
  cloud_.answer("POST", "/api/DesktopChat/import",
                testing::CloudAnswer::json(200, {{"threadId", "th-9"}, {"ok", true}}));

  const auto answer = call("cloud_send", {{"conversationId", id}});
  EXPECT_TRUE(answer.resolved) << answer.json;
  EXPECT_EQ(answer.json, R"("th-9")");
  const auto sent = uploads();
  ASSERT_EQ(sent.size(), 1u);
  // Only masked text leaves: no real name, no file, no placeholder table.
  EXPECT_EQ(sent[0].body, R"({"title":"[KİŞİ_1] boşanma davası","messages":[)"
                          R"({"role":"user","content":"[KİŞİ_1] kimdir?"},)"
                          R"({"role":"assistant","content":"[KİŞİ_1] davacıdır."}]})");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer t-1");
  EXPECT_EQ(conversation_row(id).locality, "cloud");

  // Sent again, the whole copy goes again with the same title.
  EXPECT_TRUE(call("cloud_send", {{"conversationId", id}}).resolved);
  ASSERT_EQ(uploads().size(), 2u);
  // The second upload finds the title's placeholder stored. Numbered afresh, it would become
  // [KİŞİ_2] and the bodies would differ.
  EXPECT_EQ(uploads()[1].body, sent[0].body);
}

TEST_F(CloudSend, ATitleCutInsideAValueUploadsNoPieceOfIt) {
  // Titled as the page titles a first message: its first line cut after 59 units and "…".
  struct Case {
    const char* label;
    std::string line;
    std::string piece;  // what the cut title holds of the value
    std::string title;  // as uploaded and summarised
  };
  // The uploaded title is made again from the message's first line, masked whole and then cut
  // after 59 characters. In the first case 52 characters stand before the number, so [TCKN_1]
  // would end at the 60th and is dropped whole. In the second, 41 characters, the seven of [VKN_1]
  // and " olarak bil" make exactly 59.
  const Case cases[] = {
      {"an identity number",
       "Kira davasında davacı tarafın kimlik numarası şudur 10000000146 ve vekili Nehir Tunalı",
       "1000000", "Kira davasında davacı tarafın kimlik numarası şudur …"},
      {"an IBAN",
       "Kira ödemesi için müvekkilin hesabı IBAN TR18 0006 2001 1900 0006 6723 15 olarak "
       "bildirildi",
       "TR18 0006 2001 190", "Kira ödemesi için müvekkilin hesabı IBAN [VKN_1] olarak bil…"},
  };
  cloud_.answer("POST", "/api/DesktopChat/import",
                testing::CloudAnswer::json(200, {{"threadId", "th-1"}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The cut counts code points and not bytes. The lines hold Turkish letters of two bytes, so a
    // cut by bytes would fall earlier and could split a letter.
    const std::string cut = std::string(first_code_points(c.line, 59)) + "…";
    // Guards the example itself: if the cut title held no piece of the value, the checks below
    // would pass without proving anything.
    ASSERT_NE(cut.find(c.piece), std::string::npos);
    const std::string id = conversation(cut);
    // The second line of the message must not reach the title. The sent form shares no words with
    // the line, so the expected title can't have been taken from it.
    message(id, "user", c.line + "\nayrıntılar ektedir", "gönderilen hâli");

    const auto summary = call("cloud_summary", {{"conversationId", id}});
    ASSERT_TRUE(summary.resolved) << summary.json;
    EXPECT_EQ(Json::parse(summary.json)["title"], c.title);
    const std::size_t before = uploads().size();
    ASSERT_TRUE(call("cloud_send", {{"conversationId", id}}).resolved);
    ASSERT_EQ(uploads().size(), before + 1);
    const Json body = Json::parse(uploads().back().body);
    EXPECT_EQ(body["title"], c.title);
    // Looks for the first six characters of the piece, "100000" or "TR18 0", so a shorter
    // remainder of the value is caught too.
    EXPECT_EQ(uploads().back().body.find(c.piece.substr(0, 6)), std::string::npos);
    // The conversation keeps its title on the device.
    EXPECT_EQ(conversation_row(id).title, cut);
  }
}

TEST_F(CloudSend, AConversationWithoutSentFormsUploadsNothing) {
  dictionary("Nehir Tunalı", EntityKind::Kisi);
  const std::string id = conversation("Nehir Tunalı davası");
  message(id, "user", "yerel not", std::nullopt);
  const std::string empty = conversation("Boş");
  // The refusal is the same with and without a token, which shows that the check for sent messages
  // comes before the one for the sign-in. The signed-out round must be second, since the token
  // isn't put back.
  for (bool signed_in : {true, false}) {
    SCOPED_TRACE(signed_in ? "signed in" : "signed out");
    if (!signed_in) {
      ASSERT_TRUE(delete_session_token(tokens_.store, tokens_.lock).has_value());
    }
    // One conversation has a message without a sent form, the other has no message at all. Both
    // count as having nothing to upload.
    for (const std::string& conversation_id : {id, empty}) {
      const auto refused = call("cloud_send", {{"conversationId", conversation_id}});
      EXPECT_FALSE(refused.resolved);
      EXPECT_EQ(refused.json, R"("buluta gönderilecek maskelenmiş mesaj yok")");
      EXPECT_EQ(conversation_row(conversation_id).locality, "local");
    }
  }
  EXPECT_TRUE(cloud_.requests().empty());
  EXPECT_EQ(mask_rows(id), MaskRows{"[KİŞİ_1]=Nehir Tunalı (kisi)"})
      << "the title's placeholder is stored all the same";
}

TEST_F(CloudSend, AFailedUploadLeavesTheConversationLocal) {
  struct Case {
    const char* label;
    std::optional<testing::CloudAnswer> answer;  // none: signed out
    std::string rejection;
    std::size_t requests;
  };
  // Signed out, the command stops before any request. The other cases reach the cloud once each: a
  // message from the server is shown, a bare 404 is named by its status, and a 401 asks for a new
  // sign-in.
  const Case cases[] = {
      {"signed out", std::nullopt,
       R"("Giriş tamamlanamadı: bu özellik için Mirvak hesabıyla giriş yapın")", 0},
      {"server error with a message",
       testing::CloudAnswer::json(500, {{"message", "içe aktarma kapalı"}}),
       R"("Bulut işlemi tamamlanamadı: içe aktarma kapalı")", 1},
      {"not found", testing::CloudAnswer::empty(404),
       R"("Bulut işlemi tamamlanamadı: sunucu 404 Not Found döndürdü")", 1},
      {"session expired", testing::CloudAnswer::empty(401),
       R"("Oturumun süresi doldu. Yeniden giriş yapın.")", 1},
  };
  // One conversation serves all cases, because a failed upload leaves it local and ready to be
  // sent again.
  const std::string id = conversation("Dava");
  message(id, "user", "Soru", "Soru");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.answer) {
      // The signed-out case has deleted the token, so the cases after it need it back.
      tokens_.put("t-1");
      cloud_.answer("POST", "/api/DesktopChat/import", *c.answer);
    } else {
      ASSERT_TRUE(delete_session_token(tokens_.store, tokens_.lock).has_value());
    }
    const std::size_t before = uploads().size();
    const auto refused = call("cloud_send", {{"conversationId", id}});
    EXPECT_FALSE(refused.resolved);
    EXPECT_EQ(refused.json, c.rejection);
    EXPECT_EQ(uploads().size() - before, c.requests);
    EXPECT_EQ(conversation_row(id).locality, "local");
  }
}

TEST_F(CloudSend, AnswersTheThreadIdOnlyWhenTheCloudGivesItAsText) {
  // The thread id may be missing, a number, part of a body that isn't JSON, or absent with an
  // empty body. Each gives an empty string and not an error, because the upload itself succeeded.
  // A 201 counts as success just as a 200 does.
  const std::pair<testing::CloudAnswer, const char*> cases[] = {
      {testing::CloudAnswer::json(200, {{"id", "th-1"}}), R"("")"},
      {testing::CloudAnswer::json(200, {{"threadId", 7}}), R"("")"},
      {testing::CloudAnswer::text(200, "tamam"), R"("")"},
      {testing::CloudAnswer::empty(204), R"("")"},
      {testing::CloudAnswer::json(201, {{"threadId", "th-2"}}), R"("th-2")"},
  };
  for (const auto& [cloud_answer, expected] : cases) {
    SCOPED_TRACE(expected);
    // A new conversation for each answer starts out local, so its "cloud" below comes from this
    // upload and not from an earlier case.
    const std::string id = conversation("Dava");
    message(id, "user", "Soru", "Soru");
    cloud_.answer("POST", "/api/DesktopChat/import", cloud_answer);
    const auto answer = call("cloud_send", {{"conversationId", id}});
    EXPECT_TRUE(answer.resolved) << answer.json;
    EXPECT_EQ(answer.json, expected);
    EXPECT_EQ(conversation_row(id).locality, "cloud");
  }
}

TEST_F(CloudSend, AVaultLockedDuringTheUploadKeepsTheConversationLocal) {
  const std::string id = conversation("Dava");
  message(id, "user", "Soru", "Soru");
  // The cloud answers only after the vault was locked: the lock is not held across the upload.
  cloud_.handle("POST", "/api/DesktopChat/import", [&](const testing::CloudRequest&) {
    // The handler runs while the command waits for its answer. If the command still held the vault
    // lock, the two would wait for each other here.
    lock_vault();
    return testing::CloudReply(testing::CloudAnswer::json(200, {{"threadId", "th-1"}}));
  });
  const auto refused = call("cloud_send", {{"conversationId", id}});
  EXPECT_FALSE(refused.resolved);
  EXPECT_EQ(refused.json, R"("Kasa kilitli. Önce kasayı açın.")");
  // The upload did reach the cloud; what the locked vault refuses is the marking after it. The
  // cloud can therefore hold a copy of a conversation that is still local, and sending it again is
  // the way on.
  EXPECT_EQ(uploads().size(), 1u);
  open_vault();
  EXPECT_EQ(conversation_row(id).locality, "local");
}

TEST_F(CloudSend, RefusesALockedVaultAndAnUnknownConversationBeforeAnyRequest) {
  const auto unknown = call("cloud_send", {{"conversationId", kMissingId}});
  EXPECT_FALSE(unknown.resolved);
  EXPECT_EQ(unknown.json, R"("sohbet bulunamadı")");
  lock_vault();
  // The id is unknown here as well, yet the locked vault is what gets reported, so that check
  // comes before the lookup.
  const auto locked = call("cloud_send", {{"conversationId", kMissingId}});
  EXPECT_FALSE(locked.resolved);
  EXPECT_EQ(locked.json, R"("Kasa kilitli. Önce kasayı açın.")");
  // Checked once at the end for both refusals: neither the unknown conversation nor the locked
  // vault let a request out.
  EXPECT_TRUE(cloud_.requests().empty());
}

}  // namespace
}  // namespace mirvak
