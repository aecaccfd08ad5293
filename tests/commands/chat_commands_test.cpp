/*
 * Sends chat commands through the dispatcher against a fake cloud and checks the answer the page
 * gets, the text events it is shown, the requests that went out and the rows left in the vault.
 * One application state ties the parts together: it starts with an open vault, a stored token and
 * the fake cloud's addresses. A reply needs a conversation whose last message was committed
 * through masking, so the tests create that first. Replies run while the test goes on, so a test
 * waits for a request, an event or the final answer before it takes its next step.
 */
#include "commands/chat_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "commands/conversation_commands.h"
#include "commands/dispatch.h"
#include "commands/masking_commands.h"
#include "commands/with_open_vault.h"
#include "support/fake_cloud.h"
#include "support/fake_shell.h"
#include "support/recording_responder.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "support/test_token_store.h"
#include "support/vault_test_support.h"
#include "vault/stores/files_store.h"

namespace mirvak {
namespace {

using namespace std::chrono_literals;
using testing::CloudAnswer;
using testing::CloudGate;
using testing::CloudStream;
using testing::RecordingResponder;

constexpr std::string_view kToken = "sohbet-jetonu";
constexpr const char* kSend = "/api/DesktopChat/send";
constexpr const char* kStatus = "/api/DesktopChat/status";

class ChatCommands : public ::testing::Test {
 protected:
  ChatCommands()
      : state_(temp_.path(), clock_, tokens_.store), dispatcher_(table_, shell_.handle()) {
    // The tests make conversations, masked messages and dictionary entries through commands too,
    // so the chat commands alone would not be enough in the table.
    register_chat_commands(table_);
    register_conversation_commands(table_);
    register_masking_commands(table_);
    state_.cloud.urls = cloud_.urls();
    dispatcher_.set_state(&state_);
    vault_test::open_test_vault(state_);
    tokens_.put(kToken);
  }

  // Returns without waiting for the answer, which lets a test cancel the reply or lock the vault
  // while it runs. The responder is shared with the command, so it lives as long as either side
  // still needs it.
  std::shared_ptr<RecordingResponder> start(const std::string& name, const Json& arguments) {
    auto responder = std::make_shared<RecordingResponder>();
    EXPECT_TRUE(dispatcher_.dispatch({name, arguments, responder})) << name;
    return responder;
  }

  // A missing answer is recorded as a failure and replaced by a default one, so the caller can go
  // on without reading an empty optional.
  static RecordingResponder::Answer answer_of(RecordingResponder& responder) {
    auto answer = responder.wait();
    EXPECT_TRUE(answer.has_value()) << "never answered";
    return answer.value_or(RecordingResponder::Answer{});
  }

  // An empty answer text would make the parser throw, so it becomes a null value, the same value
  // that a literal null parses to.
  Json resolved(const std::string& name, const Json& arguments = Json::object()) {
    const auto answer = answer_of(*start(name, arguments));
    EXPECT_TRUE(answer.resolved) << name << " -> " << answer.json;
    return answer.json.empty() ? Json() : Json::parse(answer.json);
  }

  // Errors reach the page as JSON strings. Parsing takes off the quotes and escapes, and an error
  // of another JSON type would throw in get().
  std::string refusal(const std::string& name, const Json& arguments = Json::object()) {
    const auto answer = answer_of(*start(name, arguments));
    EXPECT_FALSE(answer.resolved) << name << " -> " << answer.json;
    return answer.json.empty() ? "" : Json::parse(answer.json).get<std::string>();
  }

  Json reply_to(const std::string& conversation) { return {{"conversationId", conversation}}; }

  // A conversation whose last message asks about a person of the dictionary, masked.
  std::string conversation_with_question(const std::string& question) {
    const std::string id = resolved("conversation_create", {{"title", "Dava"}});
    // The clock is moved by hand between the writes, so the conversation, its message and what the
    // reply stores later carry different times.
    clock_.advance(1s);
    resolved("masking_commit", {{"request", {{"conversationId", id}, {"text", question}}}});
    clock_.advance(1s);
    return id;
  }

  void ready_file(const std::string& conversation, std::string_view name, std::string text) {
    clock_.advance(1s);
    const std::string bytes = "içerik";
    // Adding the file and finishing its processing happen in one vault step. The text is moved out
    // inside it, so the lambda can do this work once.
    auto added = with_open_vault(state_, [&](Vault& vault) -> Result<void> {
      auto id = add_file(vault, clock_, conversation, name, "METİN",
                         {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
      if (!id) return id.error();
      return finish_file_processing(vault, *id, ExtractedFileText{std::move(text), false});
    });
    // A fatal assertion in a helper leaves the helper alone; the calling test still runs on.
    ASSERT_TRUE(added.has_value()) << ::testing::PrintToString(added.error());
  }

  // Reads the tables directly for what the tests don't ask a command for. The rows come out
  // through the captured vector because the step itself returns no value.
  std::vector<std::string> column(std::string_view sql) {
    std::vector<std::string> texts;
    auto read = with_open_vault(state_, [&](Vault& vault) -> Result<void> {
      texts = vault_test::column_texts(vault, sql);
      return ok();
    });
    EXPECT_TRUE(read.has_value());
    return texts;
  }

  // The texts of the "chat-stream" events so far.
  std::vector<std::string> streamed_texts(const std::string& conversation) {
    std::vector<std::string> texts;
    for (const auto& [name, payload] : shell_.events.snapshot()) {
      // Name and first key are checked for the events of other conversations as well; the filter
      // below applies to the collected texts alone.
      EXPECT_EQ(name, "chat-stream");
      EXPECT_EQ(payload.begin().key(), "conversationId");
      if (payload.at("conversationId") == conversation) texts.push_back(payload.at("text"));
    }
    return texts;
  }

  // Waits (60 s at most) until `count` events were emitted.
  void wait_for_events(std::size_t count) {
    // The count covers the events of all conversations since the test began, so with two replies
    // running a test passes the sum for both.
    shell_.events.wait_for_count(count);
    ASSERT_GE(shell_.events.snapshot().size(), count);
  }

  // The order of these members matters: state_ is built from temp_, clock_ and tokens_, and
  // dispatcher_ from table_ and shell_, so those must be declared before them. Destruction runs
  // backwards and ends the dispatcher before the state it points to.
  testing::TempDir temp_;
  testing::FakeCloud cloud_;
  testing::TestTokenStore tokens_;
  testing::TestClock clock_;
  testing::FakeShell shell_;
  CommandTable table_;
  AppState state_;
  Dispatcher dispatcher_;
};

TEST_F(ChatCommands, WithoutATokenNeitherCommandTouchesTheVaultOrTheNetwork) {
  ASSERT_TRUE(delete_session_token(tokens_.store, tokens_.lock).has_value());
  // With the vault closed as well, a command that looked into it before checking the token would
  // answer that the vault is locked, and the sign-in text below would not match.
  vault_test::close_vault(state_);
  EXPECT_EQ(refusal("chat_reply", reply_to("00000000-0000-4000-8000-000000000000")),
            "Giriş tamamlanamadı: yapay zekâ için Mirvak hesabıyla giriş yapın");
  // Being signed out is an ordinary "not available" for the status, whereas the reply is refused.
  EXPECT_EQ(resolved("chat_status"), false);
  EXPECT_TRUE(cloud_.requests().empty());
  EXPECT_EQ(resolved("chat_cancel"), Json()) << "no reply running: nothing happens";
}

TEST_F(ChatCommands, AFinishedReplyIsShownAndStoredUnmaskedWithItsDocuments) {
  resolved("dictionary_add", {{"value", "Nehir Tunalı"}, {"kind", "kisi"}});
  resolved("dictionary_add", {{"value", "Can Demir"}, {"kind", "kisi"}});
  const std::string id = conversation_with_question("Nehir Tunalı için ihtarname yaz");
  // The question has already given Nehir Tunalı [KİŞİ_1]. Can Demir occurs in the file alone and
  // gets [KİŞİ_2] when the reply request masks it, which is why the cloud's answer can use that
  // number.
  ready_file(id, "Nehir Tunalı vekaletname.txt", "Vekil Can Demir");

  // Pieces of a document are joined by artifactId: the open event brings the title, the delta
  // events the content. Ids b and c are never opened, and b holds nothing but white space.
  const Json open_a = {{"type", "data-artifact-open"},
                       {"data", {{"artifactId", "a"}, {"title", "İhtarname [KİŞİ_1]"}}}};
  const Json delta_a = {{"type", "data-artifact-delta"},
                        {"data", {{"artifactId", "a"}, {"delta", "Sayın [KİŞİ_1], [KİŞİ_9]"}}}};
  const Json blank_b = {{"type", "data-artifact-delta"},
                        {"data", {{"artifactId", "b"}, {"delta", " \n "}}}};
  const Json delta_c = {{"type", "data-artifact-delta"},
                        {"data", {{"artifactId", "c"}, {"delta", "Ek [KİŞİ_2]"}}}};
  // The finish event and a late text piece go out in a single send, so the late piece can already
  // have arrived when the reply ends. Its " sonra" must show up neither in the events nor in the
  // stored message.
  cloud_.stream("POST", kSend,
                CloudStream()
                    .text_delta("[KİŞİ_")
                    .text_delta("1] için ")
                    .event(delta_c)
                    .event(blank_b)
                    .event(open_a)
                    .event(delta_a)
                    .text_delta("")
                    .text_delta("hazır [KİŞİ_9].")
                    .send(testing::sse_line({{"type", "finish"}}) +
                          testing::sse_line({{"type", "text-delta"}, {"delta", " sonra"}})));

  const Json answer = resolved("chat_reply", reply_to(id));

  // Each piece shows the whole reply so far, unmasked; a placeholder cut in two shows once whole.
  const std::vector<std::string> shown = {"[KİŞİ_", "Nehir Tunalı için ", "Nehir Tunalı için ",
                                          "Nehir Tunalı için hazır [KİŞİ_9]."};
  // Four text pieces give four events: the empty piece repeats the text before it, and the
  // document events between them give none.
  EXPECT_EQ(streamed_texts(id), shown);

  const Json messages = resolved("message_list", reply_to(id));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(answer, messages[1].at("id"));
  EXPECT_EQ(messages[1].at("role"), "assistant");
  EXPECT_EQ(messages[1].at("content"), "Nehir Tunalı için hazır [KİŞİ_9].");
  // The masked form is kept beside the shown one; [KİŞİ_9] is in no table and stays as it is in
  // both.
  EXPECT_EQ(messages[1].at("sentContent"), "[KİŞİ_1] için hazır [KİŞİ_9].");
  // Documents in the order their ids first appeared, the blank one dropped.
  EXPECT_EQ(column("SELECT title FROM documents ORDER BY rowid"),
            (std::vector<std::string>{"Belge", "İhtarname Nehir Tunalı"}));
  // The delta for c came before anything of a, so c is first, and without an open event it takes
  // the title "Belge".
  EXPECT_EQ(column("SELECT content FROM documents ORDER BY rowid"),
            (std::vector<std::string>{"Ek Can Demir", "Sayın Nehir Tunalı, [KİŞİ_9]"}));
  EXPECT_EQ(column("SELECT CAST(count(*) AS TEXT) FROM documents WHERE message_id = '" +
                   answer.get<std::string>() + "'"),
            std::vector<std::string>{"2"});

  // What went out: the bearer token and masked texts only, the file's name included.
  const auto sent = cloud_.requests_to("POST", kSend);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + std::string(kToken));
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  // The question is the conversation's sole message and travels as "message", so the history is
  // empty. Comparing the whole body also rules out any extra field.
  EXPECT_EQ(sent[0].body,
            R"({"history":[],"message":"[KİŞİ_1] için ihtarname yaz",)"
            R"("files":[{"filename":"[KİŞİ_1] vekaletname.txt","text":"Vekil [KİŞİ_2]"}]})");
  EXPECT_EQ(sent[0].body.find("Nehir"), std::string::npos);

  // The conversation is answered now.
  EXPECT_EQ(refusal("chat_reply", reply_to(id)), "son mesaj zaten yanıtlanmış");
}

TEST_F(ChatCommands, AReplyThatDoesNotFinishStoresNothing) {
  // All cases share this conversation. That works because a failed reply leaves the question
  // unanswered; had one case stored an answer, the next would be refused as already answered.
  const std::string id = conversation_with_question("Kira artışı ne kadar?");
  const auto html = CloudAnswer::text(500, "<html>hata</html>", "text/html");
  struct Case {
    const char* label;
    testing::CloudReply reply;
    std::string message;
    bool token_kept = true;
  };
  // A server's own message is shown for a 500 and for an error event, with a general text when
  // there is none. 401 and 503 have fixed texts that ignore the server's message, and a 201 is a
  // failure even with a complete stream.
  const Case cases[] = {
      {"clean end without finish", CloudStream().text_delta("yarım"),
       "Bulut işlemi tamamlanamadı: yanıt tamamlanmadan bağlantı kapandı"},
      {"error event", CloudStream().text_delta("a").event({{"type", "error"}, {"error", "kota"}}),
       "Bulut işlemi tamamlanamadı: kota"},
      {"error event without text", CloudStream().event({{"type", "error"}}),
       "Bulut işlemi tamamlanamadı: yapay zekâ yanıtı yarıda kesildi"},
      {"broken stream", CloudStream().text_delta("a").break_off(),
       "Sunucunun yanıtı yarıda kesildi. İnternet bağlantınızı denetleyip yeniden deneyin."},
      {"401", CloudAnswer::json(401, {{"message", "süresi doldu"}}),
       "Oturumun süresi doldu. Yeniden giriş yapın.", false},
      {"503", CloudAnswer::json(503, {{"message", "kapalı"}}),
       "Yapay zekâ bağlantısı henüz açılmadı. Sohbetleriniz kasada kaydediliyor; bağlantı açılınca "
       "yanıt alabileceksiniz."},
      {"500 with a message", CloudAnswer::json(500, {{"message", "bakımda"}}),
       "Bulut işlemi tamamlanamadı: bakımda"},
      {"500 with HTML", html, "Bulut işlemi tamamlanamadı: sunucu 500 döndürdü"},
      {"201 with a stream", CloudStream(201).text_delta("a").finish(),
       "Bulut işlemi tamamlanamadı: sunucu 201 döndürdü"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The 401 case removes the stored token, so each case starts by putting it back.
    tokens_.put(kToken);
    // The handler refers to the current case, so it must not be called after the test body has
    // ended.
    cloud_.handle("POST", kSend, [&](const testing::CloudRequest&) { return c.reply; });
    EXPECT_EQ(refusal("chat_reply", reply_to(id)), c.message);
    EXPECT_EQ(tokens_.stored(), c.token_kept ? std::string(kToken) : "<none>");
    EXPECT_EQ(resolved("message_list", reply_to(id)).size(), 1u);
    EXPECT_EQ(column("SELECT CAST(count(*) AS TEXT) FROM documents"),
              std::vector<std::string>{"0"});
  }
}

TEST_F(ChatCommands, CancelEndsAReplyWaitingForItsAnswerOrItsNextPiece) {
  const std::string id = conversation_with_question("Soru");
  auto head_gate = std::make_shared<CloudGate>();
  CloudAnswer held =
      CloudAnswer::text(200, testing::sse_line({{"type", "finish"}}), "text/event-stream");
  held.hold = head_gate;
  cloud_.answer("POST", kSend, held);
  auto waiting = start("chat_reply", reply_to(id));
  // Cancelling with no reply running does nothing, so the test first makes sure that the request
  // has reached the cloud.
  ASSERT_TRUE(cloud_.wait_for_requests("POST", kSend, 1));
  EXPECT_EQ(resolved("chat_cancel"), Json());
  auto answer = answer_of(*waiting);
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.json, "\"yanıt iptal edildi\"");
  // The page tells a cancelled reply from a failed one by its kind.
  EXPECT_EQ(answer.kind, "cancelled");
  // The gate opens after the answer was checked, so it can't have been the held "finish" that
  // ended the reply.
  head_gate->open();

  // The cancelled reply stored nothing, so the question is still open and the same conversation
  // can be asked again.
  auto piece_gate = std::make_shared<CloudGate>();
  cloud_.stream("POST", kSend, CloudStream().text_delta("ilk").wait(piece_gate).finish());
  auto streaming = start("chat_reply", reply_to(id));
  // The first event proves that the reply is past its first piece and now waits for the gated one.
  wait_for_events(1);
  EXPECT_EQ(resolved("chat_cancel"), Json());
  answer = answer_of(*streaming);
  EXPECT_EQ(answer.json, "\"yanıt iptal edildi\"");
  EXPECT_EQ(answer.kind, "cancelled");
  piece_gate->open();
  EXPECT_EQ(resolved("message_list", reply_to(id)).size(), 1u);
}

TEST_F(ChatCommands, AVaultLockedDuringTheReplyShowsEmptyTextAndStoresNothing) {
  const std::string id = conversation_with_question("Soru");
  auto gate = std::make_shared<CloudGate>();
  cloud_.stream("POST", kSend,
                CloudStream().text_delta("önce").wait(gate).text_delta(" sonra").finish());
  auto reply = start("chat_reply", reply_to(id));
  wait_for_events(1);
  vault_test::close_vault(state_);
  gate->open();
  const auto answer = answer_of(*reply);
  EXPECT_EQ(answer.json, "\"Kasa kilitli. Önce kasayı açın.\"");
  // Unmasking needs the placeholder table in the vault. Once that is closed, the next piece is
  // shown as empty text instead of "önce sonra".
  EXPECT_EQ(streamed_texts(id), (std::vector<std::string>{"önce", ""}));
  vault_test::open_test_vault(state_);
  EXPECT_EQ(resolved("message_list", reply_to(id)).size(), 1u);
}

TEST_F(ChatCommands, AReplyThatEndsLeavesANewerReplyCancellable) {
  // Regression: the first reply to end emptied the slot holding the newer reply's signal.
  const std::string first = conversation_with_question("birinci");
  const std::string second = conversation_with_question("ikinci");
  auto first_gate = std::make_shared<CloudGate>();
  // Both replies are answered here, told apart by their message: the older ends when its gate
  // opens, while the newer goes silent and can end by being cancelled.
  cloud_.handle("POST", kSend, [&](const testing::CloudRequest& request) -> testing::CloudReply {
    if (request.json_body().at("message") == "birinci") {
      return CloudStream().text_delta("1").wait(first_gate).finish();
    }
    return CloudStream().text_delta("2").go_silent();
  });
  auto older = start("chat_reply", reply_to(first));
  // Waiting for this request before starting the second reply fixes which of the two is the newer
  // one.
  ASSERT_TRUE(cloud_.wait_for_requests("POST", kSend, 1));
  auto newer = start("chat_reply", reply_to(second));
  ASSERT_TRUE(cloud_.wait_for_requests("POST", kSend, 2));
  wait_for_events(2);
  first_gate->open();
  // The older reply must have ended before the cancel below, since its end is what could disturb
  // the newer one.
  EXPECT_TRUE(answer_of(*older).resolved);

  EXPECT_EQ(resolved("chat_cancel"), Json());
  const auto answer = answer_of(*newer);
  EXPECT_EQ(answer.json, "\"yanıt iptal edildi\"");
}

TEST_F(ChatCommands, StatusReadsTheAvailabilityAndKeepsTheTokenOn401) {
  struct Case {
    const char* label;
    CloudAnswer answer;
    std::optional<bool> available;  // else the refusal below
    std::string refusal;
  };
  // A failing status means "not available" whatever its body says, as the 500 with true shows. A
  // successful answer must hold a real boolean: the text "evet" is refused as unreadable.
  const Case cases[] = {
      {"available", CloudAnswer::json(200, {{"available", true}, {"plan", "pro"}}), true, ""},
      {"201 is read too", CloudAnswer::json(201, {{"available", false}}), false, ""},
      {"500", CloudAnswer::json(500, {{"available", true}}), false, ""},
      {"404", CloudAnswer::empty(404), false, ""},
      {"not a status", CloudAnswer::json(200, {{"available", "evet"}}), std::nullopt,
       "Sunucunun yanıtı okunamadı. Bir süre sonra yeniden deneyin."},
      {"401", CloudAnswer::empty(401), std::nullopt, "Oturumun süresi doldu. Yeniden giriş yapın."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    cloud_.answer("GET", kStatus, c.answer);
    if (c.available) {
      EXPECT_EQ(resolved("chat_status"), *c.available);
    } else {
      EXPECT_EQ(refusal("chat_status"), c.refusal);
    }
    // This differs from the reply command, where a 401 removes the token.
    EXPECT_EQ(tokens_.stored(), kToken);
  }
  EXPECT_EQ(cloud_.requests_to("GET", kStatus).back().header("Authorization"),
            "Bearer " + std::string(kToken));
}

}  // namespace
}  // namespace mirvak
