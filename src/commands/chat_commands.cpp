/*
 * Answers a conversation in three stages: the request is read from the vault, the reply is
 * streamed from the cloud, and the finished result is written back. chat_reply runs the stages in
 * that order, while stream_reply does the network part, gathering text in a ReplyUnmasker and
 * other events in an ArtifactAccumulator. Both are local to one call, so an early return discards
 * what has arrived. The CancelSignal in state.reply_cancel joins two commands: chat_reply places
 * it and hands the stream a check of it, and chat_cancel signals it.
 */
#include "commands/chat_commands.h"

#include <memory>
#include <string>
#include <vector>

#include "account/artifact_accumulator.h"
#include "account/chat_endpoints.h"
#include "account/chat_request.h"
#include "account/chat_stream.h"
#include "account/session_token.h"
#include "commands/arguments.h"
#include "commands/cloud_steps.h"
#include "masking/reply_unmasker.h"

namespace mirvak {
namespace {

constexpr std::string_view kChatSignIn = "yapay zekâ için Mirvak hesabıyla giriş yapın";
constexpr std::string_view kReplyCancelled = "yanıt iptal edildi";
constexpr std::string_view kReplyUnfinished = "yanıt tamamlanmadan bağlantı kapandı";

// A reply that ended with its finish event.
struct FinishedReply {
  std::string reply;  // as received, placeholders kept
  std::vector<Artifact> artifacts;
};

// Posts the request and reads the stream up to its finish event, emitting each text piece.
Result<FinishedReply> stream_reply(CommandContext& context, const std::string& conversation_id,
                                   const Secret& token, const ReplyContext& parts,
                                   const CancelCheck& cancelled) {
  auto exchange = start_chat_send(context.state.cloud.urls.api, token,
                                  chat_request_json(parts.history, parts.message, parts.files));
  if (!exchange) return exchange.error();

  auto head = exchange->wait_head(cancelled);
  if (!head) return head.error();
  // The outer Result carries a failure and the inner optional the status, so an empty head without
  // an error means the wait was cancelled.
  if (!*head) return AppError::cancelled(std::string(kReplyCancelled));
  if (**head != 200) return chat_send_refusal(*exchange, **head);

  ChatStreamReader reader;
  ArtifactAccumulator artifacts;
  ReplyUnmasker reply;
  for (;;) {
    auto piece = exchange->read_piece(cancelled);
    if (!piece) return piece.error();
    if (piece->kind == BodyPiece::Kind::Cancelled) {
      return AppError::cancelled(std::string(kReplyCancelled));
    }
    // Success leaves the loop only through a Finish event, so a body that ends first counts as
    // broken, however much text it brought.
    if (piece->kind == BodyPiece::Kind::End)
      return AppError::network(std::string(kReplyUnfinished));
    const ChatStreamRead read = reader.feed(piece->bytes);
    for (const ChatStreamEvent& event : read.events) {
      if (const auto* text = std::get_if<TextDelta>(&event)) {
        reply.append(text->text);
        // A vault locked meanwhile shows the empty text; the reply goes on.
        auto shown = with_open_vault_unmask_reply(context.state, conversation_id, reply);
        Json payload = Json::object();
        payload["conversationId"] = conversation_id;
        payload["text"] = shown ? std::move(*shown) : std::string();
        context.app.events.emit("chat-stream", payload);
      } else if (const auto* error = std::get_if<StreamError>(&event)) {
        return AppError::network(error->text);
      } else if (std::holds_alternative<Finish>(event)) {
        // Events behind the Finish in the same piece, and a failure reported with them, are not
        // looked at. raw() keeps the placeholders because the store step needs the received form
        // beside the unmasked one.
        return FinishedReply{reply.raw(), artifacts.finish()};
      } else {
        artifacts.apply(event);
      }
    }
    // Tested after the events, so text read along with the failure is still emitted.
    if (read.failure) return *read.failure;
  }
}

Result<std::string> chat_reply(CommandContext& context, const std::string& conversation_id) {
  AppState& state = context.state;
  auto token = load_session_token(*state.credentials);
  if (!token) return token.error();
  if (!*token) return AppError::sign_in(std::string(kChatSignIn));
  // Refers into token, which therefore has to outlive both the stream and the expiry below.
  const Secret& bearer = **token;

  // Comes before the signal is placed, so a conversation that cannot be answered leaves the cancel
  // slot untouched.
  auto parts = with_open_vault_reply_context(state, conversation_id);
  if (!parts) return parts.error();

  auto signal = std::make_shared<CancelSignal>();
  if (auto put = put_cancel_signal(state.reply_cancel, signal); !put) return put.error();
  auto finished = stream_reply(context, conversation_id, bearer, *parts,
                               [&signal] { return signal->is_signalled(); });
  // A poisoned slot holds nothing this reply could still empty.
  (void)drop_own_cancel_signal(state.reply_cancel, signal);

  if (!finished) {
    if (finished.error().kind() == AppError::Kind::SessionExpired) {
      // When expiring the token fails, that error is answered in place of the expired session.
      if (auto expired = expire_session_token(*state.credentials, state.cloud.token_lock, bearer);
          !expired) {
        return expired.error();
      }
    }
    return finished.error();
  }
  return with_open_vault_store_reply(state, conversation_id, finished->reply, finished->artifacts);
}

Result<bool> chat_status(CommandContext& context) {
  AppState& state = context.state;
  auto token = load_session_token(*state.credentials);
  if (!token) return token.error();
  if (!*token) return false;
  // The token stays: only the operations that use the account sign the user out.
  return fetch_chat_status(state.cloud.urls.api, **token);
}

}  // namespace

void register_chat_commands(CommandTable& table) {
  table.add("chat_reply", Runs::Task, chat_reply, TextArg{"conversationId"});
  table.add("chat_status", Runs::Task, chat_status);
  // Runs on the event loop because the reply it stops occupies a task on a worker thread.
  table.add("chat_cancel", Runs::EventLoop, [](CommandContext& context) -> Result<void> {
    return take_and_signal(context.state.reply_cancel);
  });
}

}  // namespace mirvak
