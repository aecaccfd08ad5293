#include "account/loopback_server.h"

#include <algorithm>
#include <array>
#include <optional>

namespace mirvak {
namespace {

constexpr std::size_t kRequestBufferBytes = 8192;
// How often a wait looks at the cancellation signal and the clock.
constexpr std::chrono::milliseconds kSlice{20};

AppError cancelled() { return AppError::sign_in("giriş iptal edildi"); }
AppError timed_out() { return AppError::sign_in("tarayıcıdan yanıt gelmedi, süre doldu"); }

bool holds_blank_line(std::span<const std::uint8_t> bytes) {
  static constexpr std::array<std::uint8_t, 4> kBlankLine{'\r', '\n', '\r', '\n'};
  return std::search(bytes.begin(), bytes.end(), kBlankLine.begin(), kBlankLine.end()) !=
         bytes.end();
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
        deadline_(clock.now() + timeouts.callback) {}

  Result<LoopbackCallback> run() {
    for (;;) {
      if (auto stop = should_stop()) return *stop;
      auto next = listener_.accept_for(kSlice);
      if (!next) return next.error();
      if (!*next) continue;
      auto served = serve(**next);
      if (!served) return served.error();
      if (*served) return std::move(**served);
    }
  }

 private:
  std::optional<AppError> should_stop() {
    // Taking the permit, as a wait on the signal does.
    if (cancel_.wait_for(std::chrono::milliseconds(0))) return cancelled();
    if (clock_.now() >= deadline_) return timed_out();
    return std::nullopt;
  }

  // The callback of this attempt, or an empty optional when the server goes on. Fails only
  // when the whole wait ends (cancelled, timed out).
  Result<std::optional<LoopbackCallback>> serve(TcpConnection& connection) {
    std::array<std::uint8_t, kRequestBufferBytes> buffer{};
    std::size_t filled = 0;
    const UtcTime started = clock_.now();
    while (filled < buffer.size()) {
      if (auto stop = should_stop()) return *stop;
      if (clock_.now() - started >= timeouts_.request) return std::nullopt;  // silent: drop it
      auto count = connection.read_for(std::span(buffer).subspan(filled), kSlice);
      if (!count) return std::nullopt;  // reset or failed: this connection only
      if (!*count) continue;
      if (**count == 0) break;
      filled += **count;
      if (holds_blank_line(std::span(buffer).first(filled))) break;
    }

    auto callback =
        parse_loopback_callback(loopback_request_target(std::span(buffer).first(filled)));
    // A callback of another attempt is answered like any stray request.
    if (callback && callback->state != state_) callback.reset();
    const LoopbackAnswer answer = !callback ? LoopbackAnswer::NotFound
                                  : callback->kind == LoopbackCallback::Kind::Code
                                      ? LoopbackAnswer::SignedIn
                                      : LoopbackAnswer::Denied;
    const std::string response = loopback_response(answer);
    // The browser's trouble with the answer changes nothing here.
    (void)connection.write_now(
        std::span(reinterpret_cast<const std::uint8_t*>(response.data()), response.size()));
    (void)connection.shutdown_send();
    return callback;
  }

  LoopbackListener& listener_;
  CancelSignal& cancel_;
  std::string_view state_;
  const Clock& clock_;
  const LoopbackTimeouts& timeouts_;
  const UtcTime deadline_;
};

}  // namespace

Result<LoopbackCallback> serve_loopback_callback(LoopbackListener& listener, CancelSignal& cancel,
                                                 std::string_view state, const Clock& clock,
                                                 const LoopbackTimeouts& timeouts) {
  return Server(listener, cancel, state, clock, timeouts).run();
}

}  // namespace mirvak
