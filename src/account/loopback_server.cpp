#include "account/loopback_server.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace mirvak {
namespace {

constexpr std::size_t kRequestBufferBytes = 8192;
// Connections read side by side; further ones wait in the system's queue until one is done. A
// browser opens a few spare connections beside the one it sends on.
constexpr std::size_t kMaxOpenConnections = 16;
// How often a wait looks at the cancellation signal and the clock.
constexpr std::chrono::milliseconds kSlice{20};

AppError cancelled() { return AppError::sign_in("giriş iptal edildi"); }
AppError timed_out() { return AppError::sign_in("tarayıcıdan yanıt gelmedi, süre doldu"); }

bool holds_blank_line(std::span<const std::uint8_t> bytes) {
  static constexpr std::array<std::uint8_t, 4> kBlankLine{'\r', '\n', '\r', '\n'};
  return std::search(bytes.begin(), bytes.end(), kBlankLine.begin(), kBlankLine.end()) !=
         bytes.end();
}

// An accepted connection and the part of its request read so far.
struct OpenRequest {
  TcpConnection connection;
  SteadyTime deadline;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kRequestBufferBytes);
  std::size_t filled = 0;
};

enum class Progress { Reading, Complete, Failed };

// Reads what has come in on `request` without waiting.
Progress read_more(OpenRequest& request) {
  auto count = request.connection.read_for(std::span(request.buffer).subspan(request.filled),
                                           std::chrono::milliseconds(0));
  if (!count) return Progress::Failed;  // reset or failed: this connection only
  if (!*count) return Progress::Reading;
  if (**count == 0) return Progress::Complete;
  request.filled += **count;
  const bool complete = request.filled == request.buffer.size() ||
                        holds_blank_line(std::span(request.buffer).first(request.filled));
  return complete ? Progress::Complete : Progress::Reading;
}

class Server {
 public:
  Server(LoopbackListener& listener, CancelSignal& cancel, std::string_view state,
         const Clock& clock, const LoopbackTimeouts& timeouts)
      : listener_(listener),
        cancel_(cancel),
        state_(state),
        clock_(clock),
        timeouts_(timeouts),
        deadline_(clock.steady_now() + timeouts.callback) {}

  Result<LoopbackCallback> run() {
    for (;;) {
      const SteadyTime now = clock_.steady_now();
      // Taking the permit, as a wait on the signal does.
      if (cancel_.wait_for(std::chrono::milliseconds(0))) return cancelled();
      if (now >= deadline_) return timed_out();
      // Silent past their time: closed unanswered.
      std::erase_if(open_, [now](const OpenRequest& request) { return now >= request.deadline; });
      if (auto accepted = accept_queued(now); !accepted) return accepted.error();

      std::vector<const TcpConnection*> connections;
      for (const OpenRequest& request : open_) connections.push_back(&request.connection);
      const bool accepting = open_.size() < kMaxOpenConnections;
      if (auto waited = listener_.wait_for_input(connections, accepting, kSlice); !waited) {
        return waited.error();
      }
      if (auto callback = read_requests()) return std::move(*callback);
    }
  }

 private:
  Result<void> accept_queued(SteadyTime now) {
    while (open_.size() < kMaxOpenConnections) {
      auto next = listener_.accept_for(std::chrono::milliseconds(0));
      if (!next) return next.error();
      if (!*next) return ok();
      open_.push_back(OpenRequest{std::move(**next), now + timeouts_.request});
    }
    return ok();
  }

  // Answers each request that is complete, in the order the connections came: the callback of
  // this attempt ends the wait.
  std::optional<LoopbackCallback> read_requests() {
    for (auto request = open_.begin(); request != open_.end();) {
      const Progress progress = read_more(*request);
      if (progress == Progress::Reading) {
        ++request;
        continue;
      }
      std::optional<LoopbackCallback> callback;
      if (progress == Progress::Complete) callback = answer(*request);
      request = open_.erase(request);
      if (callback) return callback;
    }
    return std::nullopt;
  }

  // The callback of this attempt, or an empty optional for any other request.
  std::optional<LoopbackCallback> answer(OpenRequest& request) const {
    auto callback = parse_loopback_callback(
        loopback_request_target(std::span(request.buffer).first(request.filled)));
    // A callback of another attempt is answered like any stray request.
    if (callback && callback->state != state_) callback.reset();
    const LoopbackAnswer answer = !callback ? LoopbackAnswer::NotFound
                                  : callback->kind == LoopbackCallback::Kind::Code
                                      ? LoopbackAnswer::SignedIn
                                      : LoopbackAnswer::Denied;
    const std::string response = loopback_response(answer);
    // The browser's trouble with the answer changes nothing here.
    (void)request.connection.write_now(
        std::span(reinterpret_cast<const std::uint8_t*>(response.data()), response.size()));
    (void)request.connection.shutdown_send();
    return callback;
  }

  LoopbackListener& listener_;
  CancelSignal& cancel_;
  std::string_view state_;
  const Clock& clock_;
  const LoopbackTimeouts& timeouts_;
  const SteadyTime deadline_;
  std::vector<OpenRequest> open_;
};

}  // namespace

Result<LoopbackCallback> serve_loopback_callback(LoopbackListener& listener, CancelSignal& cancel,
                                                 std::string_view state, const Clock& clock,
                                                 const LoopbackTimeouts& timeouts) {
  return Server(listener, cancel, state, clock, timeouts).run();
}

}  // namespace mirvak
