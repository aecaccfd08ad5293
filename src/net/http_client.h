#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_identity.h"
#include "base/client_error_text.h"
#include "base/result.h"
#include "net/redirect_rule.h"
#include "platform/clock.h"
#include "platform/secret.h"

namespace mirvak {

// The HTTP(S) client of the program (libcurl), used for the cloud and the updater. Every failure
// is Network holding the client's text: the kind of failure, then, when it concerns a request,
// " for url (", the URL, ")"; an answer past its byte bound holds kAnswerTooLargeText.
//
//   auto client = HttpClient::build(settings);
//   auto exchange = client->start(HttpRequest::to(url, &token));
//   auto status = exchange->wait_head();   // then read_body() or read_piece()

inline constexpr std::string_view kUserAgent = "MirvakAIRerazovu/" MIRVAK_APP_VERSION;

// Network holding `kind` " for url (" `url` ")".
AppError client_error(std::string_view kind, std::string_view url);

// Network holding "HTTP status client error" (4xx) or "HTTP status server error" (5xx), then
// " (" and the status text of http_status_text, then the URL part.
AppError client_status_error(int status, std::string_view url);

// Far above any answer the program expects; keeps a runaway answer from filling memory. Each
// call of the cloud sets a bound of its own (HttpRequest::max_answer_bytes).
inline constexpr std::size_t kMaxAnswerBytes = 64 * 1024 * 1024;

// Which certificates a client trusts.
enum class TrustedRoots {
  BuiltIn,  // the root list compiled into the program; the system's store plays no part
  System,   // the system's store (the updater)
};

// The total and idle limits are measured on the client's clock (HttpClient::build); the connect
// limit is libcurl's own.
struct ClientSettings {
  // From the start of a request to the end of its body.
  std::optional<std::chrono::milliseconds> total_timeout;
  std::optional<std::chrono::milliseconds> connect_timeout;
  // The longest the server may keep silent, however long the answer runs: counted only while a
  // wait of the exchange runs and neither request bytes go out nor answer bytes come in. The
  // caller's own work between two waits does not count.
  std::optional<std::chrono::milliseconds> read_timeout;
  TrustedRoots roots = TrustedRoots::BuiltIn;
  // The cloud takes answers from its own origin only; the updater's downloads may move on to
  // another host.
  RedirectScope redirects = RedirectScope::SameOrigin;
  // The most answer bytes held for the reader: the whole body for read_body, the bytes between
  // two pieces for read_piece. An answer beyond it is broken off: Network kAnswerTooLargeText.
  std::size_t max_answer_bytes = kMaxAnswerBytes;
};

// True once the caller's operation is cancelled; asked often, on the waiting thread.
using CancelCheck = std::function<bool()>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  // Sent as "Authorization: Bearer " and the token; never logged or put in an error.
  const Secret* bearer_token = nullptr;
  // Sent with "Content-Type: application/json".
  std::optional<std::string> json_body;
  // Replaces the client's total time-out for this request.
  std::optional<std::chrono::milliseconds> total_timeout;
  // Replaces the client's max_answer_bytes for this request.
  std::optional<std::size_t> max_answer_bytes;

  // A GET of `url`; the caller changes the method or adds a body as the request needs.
  static HttpRequest to(std::string url, const Secret* bearer_token = nullptr) {
    HttpRequest request;
    request.url = std::move(url);
    request.bearer_token = bearer_token;
    return request;
  }
};

// What one wait for the answer gave.
struct BodyPiece {
  enum class Kind { Data, End, Cancelled };
  Kind kind = Kind::End;
  std::string bytes;  // Data only: the bytes received since the last piece
};

class HttpExchange;

// One configuration of the client. Requests started on one client progress together while any
// of them is waited on. Not for use from two threads at once.
class HttpClient {
 public:
  // Network holding the client's text when libcurl cannot be set up. The time limits of
  // `settings` run on `clock`'s steady_now(), which must outlive the client and its exchanges.
  static Result<HttpClient> build(const ClientSettings& settings,
                                  const Clock& clock = system_clock());

  // Sends `request` (the first bytes go out on the first wait). Network "builder error" when the
  // URL is not an absolute http or https URL; nothing is sent then.
  Result<HttpExchange> start(const HttpRequest& request);

  struct Shared;

 private:
  HttpClient(std::shared_ptr<Shared> shared, ClientSettings settings, const Clock& clock)
      : shared_(std::move(shared)), settings_(settings), clock_(&clock) {}

  std::shared_ptr<Shared> shared_;
  ClientSettings settings_;
  const Clock* clock_;
};

// One request in flight. Dropping it ends the transfer and wipes the request's header and body
// buffers.
class HttpExchange {
 public:
  HttpExchange(HttpExchange&&) noexcept;
  HttpExchange& operator=(HttpExchange&&) noexcept;
  ~HttpExchange();

  // The status of the answer, or an empty optional when `cancelled` came first. Redirects
  // (at most 10) are followed as follow_redirect allows; the head of the final answer counts.
  // Network "error following redirect" when a redirect may not be followed, else "error sending
  // request" when no answer head arrives.
  Result<std::optional<int>> wait_head(const CancelCheck& cancelled = {});

  // The next bytes of the body as they arrive, the end of the body, or the cancellation.
  // Network "request or response body error" when the transfer fails or times out;
  // kAnswerTooLargeText when more than max_answer_bytes arrived since the last piece.
  // REQUIRES: wait_head gave a status.
  Result<BodyPiece> read_piece(const CancelCheck& cancelled = {});

  // The rest of the body; Network errors as read_piece, the limit counting the whole body. The
  // answer's bytes held meanwhile are wiped.
  // REQUIRES: wait_head gave a status.
  Result<std::string> read_body();

  // The body's length as the answer announced it, or nothing when it announced none.
  // REQUIRES: wait_head gave a status.
  std::optional<std::uint64_t> content_length() const;

  // The URL as requested, for error texts.
  const std::string& url() const;

  struct Transfer;

 private:
  friend class HttpClient;
  explicit HttpExchange(std::unique_ptr<Transfer> transfer);

  std::unique_ptr<Transfer> transfer_;
};

}  // namespace mirvak
